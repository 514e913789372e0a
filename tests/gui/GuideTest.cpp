// The program's own start page and user guide stay true to the window: every name they quote
// (“...”) is a text the user sees on a control of the main window, one of its pages, menus or
// dialogs. A control added to any of these is picked up on its own; a window or dialog the
// guide starts to describe joins the table in windowTexts().

#include "GuiTestSupport.h"
#include "gui/CollectPage.h"
#include "gui/NavigationTargets.h"
#include "gui/ProductListPanel.h"
#include "gui/dialogs/CompletionWindow.h"
#include "gui/dialogs/ExitConfirmWindow.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/QuestionBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// A name as the guide may quote it: without spaces and without the colon a caption ends in.
QString Normalised(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// Every text `widget` and its children show: captions, titles, tab and menu texts, list
// entries, column headers and tool tips.
void CollectTexts(const QWidget& widget, QSet<QString>& texts) {
    // A label that shows a value after its caption ("下载总数： 10") counts by its caption too.
    const auto add = [&texts](const QString& text) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!Normalised(line).isEmpty())
                texts.insert(Normalised(line));
            const qsizetype colon = line.indexOf(QChar(0xFF1A));
            if (colon > 0)
                texts.insert(Normalised(line.left(colon)));
        }
    };
    QList<const QWidget*> widgets{&widget};
    for (const QWidget* child : widget.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* each : widgets) {
        add(each->windowTitle());
        add(each->toolTip());
        if (const auto* button = qobject_cast<const QAbstractButton*>(each))
            add(button->text());
        if (const auto* label = qobject_cast<const QLabel*>(each))
            add(label->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(each))
            add(group->title());
        if (const auto* tabs = qobject_cast<const QTabWidget*>(each))
            for (int tab = 0; tab < tabs->count(); ++tab)
                add(tabs->tabText(tab));
        if (const auto* choice = qobject_cast<const QComboBox*>(each))
            for (int item = 0; item < choice->count(); ++item)
                add(choice->itemText(item));
        if (const auto* view = qobject_cast<const QAbstractItemView*>(each); view && view->model())
            for (int column = 0; column < view->model()->columnCount(); ++column)
                add(view->model()->headerData(column, Qt::Horizontal).toString());
        for (const QAction* action : each->actions())
            add(action->text());
    }
    for (const QAction* action : widget.findChildren<QAction*>())
        add(action->text());
}

// The texts of the modal box that `open` shows, which is then closed.
void CollectModalTexts(const std::function<void()>& open, QSet<QString>& texts) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            CollectTexts(*modal, texts);
            modal->close();
        }
    });
    poll.start(20);
    open();
}

QStringList QuotedNames(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString page = QString::fromUtf8(file.readAll());
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("“([^”<]+)”"));
    for (auto match = quoted.globalMatch(page); match.hasNext();)
        names.append(match.next().captured(1));
    return names;
}

} // namespace

class GuideTest : public QObject {
    Q_OBJECT

private:
    // What the user can see: the main window on every navigation item and settings tab, its
    // list menu, and the dialogs the guide tells of.
    QSet<QString> windowTexts() {
        QSet<QString> texts;
        gui_tests::ProgramFolder folder;
        gui_tests::StartedWindow started(folder);
        gui::MainWindow& window = *started.window;
        for (int item = 1; item <= gui::kNavigationItemCount; ++item) {
            texts.insert(Normalised(gui::FindNavigationTarget(item)->caption));
            if (item != gui::kExitItem)
                window.switchMode(item);
            CollectTexts(window, texts);
        }
        CollectTexts(*window.collectPage()->listPanel()->menu(), texts);

        const std::vector<std::function<void()>> dialogs = {
            [&] {
                gui::FirstStartDialog dialog("", folder.file("options/options.ini"), "127.0.0.1:9");
                CollectTexts(dialog, texts);
            },
            [&] {
                // After a passing failure of a preset service.
                gui::FirstStartDialog dialog({"", folder.file("options/options.ini"), "127.0.0.1:9",
                                              true, "http://127.0.0.1:9/presets"});
                CollectTexts(dialog, texts);
            },
            [&] {
                gui::CompletionWindow completion({10, 8, 2, true});
                CollectTexts(completion, texts);
            },
            [&] {
                gui::ExitConfirmWindow exitQuestion;
                CollectTexts(exitQuestion, texts);
            },
            [&] {
                CollectModalTexts([] { gui::QuestionBox::ask("要恢复这个宝贝列表吗？", "提示"); },
                                  texts);
            },
        };
        for (const auto& dialog : dialogs)
            dialog();
        return texts;
    }

private slots:
    void everyQuotedNameIsOnTheWindow_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("guide") << QStringLiteral(":/pages/guide.html");
        QTest::newRow("start") << QStringLiteral(":/pages/start.html");
    }

    void everyQuotedNameIsOnTheWindow() {
        QFETCH(QString, page);
        const QStringList names = QuotedNames(page);
        QVERIFY(names.size() > 10);
        const QSet<QString> texts = windowTexts();
        QStringList missing;
        for (const QString& name : names)
            if (!texts.contains(Normalised(name)))
                missing.append(name);
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The guide's pictures are the program's own, bundled with it.
    void everyPictureOfTheGuideIsBundled() {
        QFile file(QStringLiteral(":/pages/guide.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString guide = QString::fromUtf8(file.readAll());
        static const QRegularExpression picture(QStringLiteral("<img src=\"([^\"]+)\""));
        int pictures = 0;
        for (auto match = picture.globalMatch(guide); match.hasNext(); ++pictures) {
            const QString path = QStringLiteral(":/pages/") + match.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        QVERIFY(pictures > 0);
    }
};

TALLOWMERE_GUI_TEST_MAIN(GuideTest)

#include "GuideTest.moc"
