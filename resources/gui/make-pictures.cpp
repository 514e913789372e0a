// Paints the windowed program's pictures and writes them as PNG files into resources/gui/.
// The PNGs are committed; run this again only to change the look:
//   cmake --build BUILD --target make-pictures && BUILD/src/gui/dialogs/make-pictures resources/gui
//
// Colour scheme: one blue hue (205 degrees in HSV) in four shades, white symbols, black text on
// the pale parts. Chinese text is drawn with WenQuanYi Micro Hei (Debian fonts-wqy-microhei).

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <tuple>

namespace {

constexpr int Hue = 205;
const QColor Deep = QColor::fromHsv(Hue, 210, 140);
const QColor Main = QColor::fromHsv(Hue, 190, 200);
const QColor Light = QColor::fromHsv(Hue, 120, 240);
const QColor Pale = QColor::fromHsv(Hue, 22, 252);
const QColor White = Qt::white;
const QString ChineseFont = QStringLiteral("WenQuanYi Micro Hei");

// A symbol drawn in white into the square `box`.
using Symbol = std::function<void(QPainter&, const QRectF& box)>;

QPen SymbolPen(const QRectF& box, qreal weight = 0.075) {
    QPen pen(White, box.width() * weight);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPointF At(const QRectF& box, qreal x, qreal y) {
    return {box.left() + x * box.width(), box.top() + y * box.height()};
}

void House(QPainter& p, const QRectF& b) {
    p.setPen(SymbolPen(b));
    p.setBrush(Qt::NoBrush);
    QPainterPath roof;
    roof.moveTo(At(b, 0.12, 0.50));
    roof.lineTo(At(b, 0.50, 0.16));
    roof.lineTo(At(b, 0.88, 0.50));
    p.drawPath(roof);
    QPainterPath body;
    body.moveTo(At(b, 0.24, 0.42));
    body.lineTo(At(b, 0.24, 0.84));
    body.lineTo(At(b, 0.76, 0.84));
    body.lineTo(At(b, 0.76, 0.42));
    p.drawPath(body);
    p.setBrush(White);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(At(b, 0.42, 0.58), At(b, 0.58, 0.86)), 1, 1);
}

// An upright parcel seen from above the front corner.
void Parcel(QPainter& p, const QRectF& b) {
    p.setPen(SymbolPen(b, 0.065));
    p.setBrush(Qt::NoBrush);
    const QPointF top = At(b, 0.50, 0.14), left = At(b, 0.16, 0.31), right = At(b, 0.84, 0.31);
    const QPointF centre = At(b, 0.50, 0.48), bottom = At(b, 0.50, 0.88);
    const QPointF bottomLeft = At(b, 0.16, 0.70), bottomRight = At(b, 0.84, 0.70);
    QPainterPath outline;
    outline.moveTo(top);
    outline.lineTo(right);
    outline.lineTo(bottomRight);
    outline.lineTo(bottom);
    outline.lineTo(bottomLeft);
    outline.lineTo(left);
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(left, centre);
    p.drawLine(centre, right);
    p.drawLine(centre, bottom);
    p.drawLine(At(b, 0.33, 0.225), At(b, 0.67, 0.395)); // the tape
}

void List(QPainter& p, const QRectF& b) {
    for (int row = 0; row < 3; ++row) {
        const qreal y = 0.28 + row * 0.22;
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        const qreal r = b.width() * 0.06;
        p.drawEllipse(At(b, 0.22, y), r, r);
        p.setPen(SymbolPen(b));
        p.drawLine(At(b, 0.38, y), At(b, 0.82, y));
    }
}

void Shop(QPainter& p, const QRectF& b) {
    p.setPen(SymbolPen(b, 0.065));
    p.setBrush(Qt::NoBrush);
    // Awning: a bar with three scallops under it.
    p.drawLine(At(b, 0.16, 0.22), At(b, 0.84, 0.22));
    QPainterPath scallops;
    scallops.moveTo(At(b, 0.14, 0.22));
    for (int i = 0; i < 3; ++i) {
        const qreal x0 = 0.14 + i * 0.24;
        scallops.lineTo(At(b, x0, 0.38));
        scallops.quadTo(At(b, x0 + 0.12, 0.52), At(b, x0 + 0.24, 0.38));
    }
    scallops.lineTo(At(b, 0.86, 0.22));
    p.drawPath(scallops);
    QPainterPath body;
    body.moveTo(At(b, 0.22, 0.48));
    body.lineTo(At(b, 0.22, 0.86));
    body.lineTo(At(b, 0.78, 0.86));
    body.lineTo(At(b, 0.78, 0.48));
    p.drawPath(body);
    p.drawLine(At(b, 0.50, 0.62), At(b, 0.50, 0.86));
}

void Gear(QPainter& p, const QRectF& b) {
    const QPointF c = b.center();
    const qreal outer = b.width() * 0.36, inner = b.width() * 0.26;
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF p0(c.x() + r * qCos(a0), c.y() + r * qSin(a0));
        const QPointF p1(c.x() + r * qCos(a1), c.y() + r * qSin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    const qreal hole = b.width() * 0.11;
    gear.addEllipse(c, hole, hole);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(White, b.width() * 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(White);
    p.drawPath(gear);
}

void Question(QPainter& p, const QRectF& b) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(b.height() * 0.85));
    p.setFont(font);
    p.setPen(White);
    p.drawText(b, Qt::AlignCenter, QStringLiteral("?"));
}

void Power(QPainter& p, const QRectF& b) {
    p.setPen(SymbolPen(b, 0.08));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(At(b, 0.20, 0.24), At(b, 0.80, 0.84));
    p.drawArc(ring, 60 * 16, -300 * 16); // open at the top
    p.drawLine(At(b, 0.50, 0.14), At(b, 0.50, 0.50));
}

// The rounded badge that carries a symbol: a light-to-main gradient with a darker rim.
void Badge(QPainter& p, const QRectF& r, qreal radius) {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, Light);
    fill.setColorAt(1, Main);
    p.setPen(QPen(Deep, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // A soft sheen on the upper half.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() / 2 - 2),
                      radius - 2, radius - 2);
}

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool Save(const QImage& image, const QString& dir, const QString& name) {
    const QString path = dir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// A navigation item: 65 x 58 like the bar's items. The badge sits in the upper 41 pixels; the
// lower 17 stay transparent for the caption that the bar draws.
QImage NavigationPicture(const Symbol& symbol) {
    QImage image = Blank(65, 58);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(13.5, 2.5, 38, 38);
    Badge(p, badge, 9);
    symbol(p, badge.adjusted(5, 5, -5, -5));
    return image;
}

// A banner under the bar, 704 x 38: the mode's symbol and title on a blue field at the left,
// a pale field from x = 150 on where the hint line stands (x 160 to 688).
QImage Banner(const Symbol& symbol, const QString& title) {
    QImage image(704, 38, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient pale(0, 0, 704, 0);
    pale.setColorAt(0, Pale);
    pale.setColorAt(1, White);
    p.fillRect(image.rect(), pale);

    QPainterPath field;
    field.moveTo(0, 0);
    field.lineTo(146, 0);
    field.lineTo(132, 38);
    field.lineTo(0, 38);
    field.closeSubpath();
    QLinearGradient blue(0, 0, 0, 38);
    blue.setColorAt(0, Main);
    blue.setColorAt(1, Deep);
    p.fillPath(field, blue);
    // A light stripe echoing the field's slanted edge.
    QPainterPath stripe;
    stripe.moveTo(150, 0);
    stripe.lineTo(156, 0);
    stripe.lineTo(142, 38);
    stripe.lineTo(136, 38);
    stripe.closeSubpath();
    p.fillPath(stripe, Light);

    symbol(p, QRectF(10, 7, 24, 24));
    QFont font(ChineseFont);
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(White);
    p.drawText(QRectF(42, 0, 96, 38), Qt::AlignVCenter | Qt::AlignLeft, title);

    // Faint dots at the far right, well below the contrast of the hint text.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QColor dot = Light;
        dot.setAlpha(40 + i * 14);
        p.setBrush(dot);
        p.drawEllipse(QPointF(640 + i * 10, 19), 2.2, 2.2);
    }
    p.setPen(QPen(Light, 1));
    p.drawLine(QPointF(0, 37.5), QPointF(704, 37.5));
    return image;
}

// An isometric parcel for the splash picture, filled in three shades.
void SolidParcel(QPainter& p, QPointF top, qreal size, int alpha) {
    const qreal w = size, h = size * 0.5;
    const QPointF left(top.x() - w, top.y() + h / 2), right(top.x() + w, top.y() + h / 2);
    const QPointF centre(top.x(), top.y() + h);
    const QPointF down(0, size * 1.05);
    auto shade = [alpha](QColor c) {
        c.setAlpha(alpha);
        return c;
    };
    QPolygonF lid{top, right, centre, left};
    QPolygonF leftSide{left, centre, centre + down, left + down};
    QPolygonF rightSide{centre, right, right + down, centre + down};
    p.setPen(QPen(shade(White), 1.2));
    p.setBrush(shade(Pale));
    p.drawPolygon(lid);
    p.setBrush(shade(Light));
    p.drawPolygon(leftSide);
    p.setBrush(shade(Main.lighter(115)));
    p.drawPolygon(rightSide);
    // Tape across the lid and down the front.
    p.setPen(QPen(shade(Main), size * 0.10));
    p.drawLine((top + left) / 2, (right + centre) / 2);
}

QImage Splash() {
    QImage image(460, 280, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 460, 280);
    sky.setColorAt(0, Main);
    sky.setColorAt(1, Deep);
    p.fillRect(image.rect(), sky);
    for (const auto& [x, y, r] : {std::tuple{400.0, 40.0, 150.0}, {60.0, 260.0, 120.0}}) {
        QRadialGradient glow(QPointF(x, y), r);
        glow.setColorAt(0, QColor(255, 255, 255, 55));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(x, y), r, r);
    }

    SolidParcel(p, QPointF(350, 86), 42, 255);
    SolidParcel(p, QPointF(302, 142), 30, 235);
    SolidParcel(p, QPointF(396, 150), 26, 215);

    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(38);
    name.setBold(true);
    p.setFont(name);
    p.setPen(White);
    p.drawText(QRectF(32, 70, 260, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tallowmere"));

    QFont line(ChineseFont);
    line.setPixelSize(17);
    p.setFont(line);
    p.drawText(QRectF(34, 122, 260, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("1688 宝贝批量采集"));
    p.drawText(QRectF(34, 148, 260, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("一键生成数据包"));

    p.setPen(QPen(Light, 2));
    p.drawLine(QPointF(34, 188), QPointF(150, 188));

    QFont small(ChineseFont);
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(Pale);
    p.drawText(QRectF(34, 244, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("货源采集 · 描述图片下载 · 数据包导出"));
    return image;
}

// The program and tray icon: a parcel on the badge, drawn at 128 pixels and scaled as a drawing
// (not as pixels) to `size`, for the desktop's icon theme.
QImage ProgramIcon(int size = 128) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    Badge(p, QRectF(4, 4, 120, 120), 26);
    Parcel(p, QRectF(14, 12, 100, 100));
    return image;
}

// The decoration beside the question of the exit window, 40 x 40.
QImage ExitQuestion() {
    QImage image = Blank(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Badge(p, QRectF(1, 1, 38, 38), 19);
    Question(p, QRectF(5, 5, 30, 30));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    const Symbol symbols[] = {House, Parcel, List, Shop, Gear, Question, Power};
    bool ok = true;
    for (int i = 0; i < 7; ++i)
        ok &= Save(NavigationPicture(symbols[i]), dir, QStringLiteral("nav/%1.png").arg(i + 1));

    const QStringList titles = {
        QStringLiteral("开始页面"), QStringLiteral("单个采集"), QStringLiteral("列表采集"),
        QStringLiteral("店铺采集"), QStringLiteral("下载配置"), QStringLiteral("使用帮助"),
    };
    for (int i = 0; i < titles.size(); ++i)
        ok &= Save(Banner(symbols[i], titles[i]), dir, QStringLiteral("banner/%1.png").arg(i + 1));

    ok &= Save(Splash(), dir, QStringLiteral("splash.png"));
    ok &= Save(ProgramIcon(), dir, QStringLiteral("icon.png"));
    // The desktop's icon theme at its usual sizes (installed by the Debian package).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok &= Save(ProgramIcon(size), dir,
                   QStringLiteral("hicolor/%1x%1/apps/tallowmere.png").arg(size));
    ok &= Save(ExitQuestion(), dir, QStringLiteral("exit.png"));
    return ok ? 0 : 1;
}
