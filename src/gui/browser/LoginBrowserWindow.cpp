#include "gui/browser/LoginBrowserWindow.h"

#include "gui/browser/BrowserProfile.h"
#include "text/Gbk.h"

#include <QFont>
#include <QLabel>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace gui {

LoginBrowserWindow::LoginBrowserWindow(const std::string& loginHost, QWidget* parent,
                                       QWebEngineProfile* profile)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("浏览器（在店铺采集不能列出宝贝的情况下，登陆一下即可列出）"));
    setFixedSize(596, 471);
    setModal(true);

    browser_ = new QWebEngineView(this);
    browser_->setObjectName(QStringLiteral("互联网浏览器1"));
    browser_->setGeometry(0, 0, 596, 384);
    auto* page = new QWebEnginePage(profile ? profile : SharedBrowserProfile(), browser_);
    // A link of a scheme the browser does not know is not handed to the desktop.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    browser_->setPage(page);

    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("透明标签1"));
    // Three whole lines in the space under the page, at any scale.
    notes_->setGeometry(8, 388, 580, height() - 388 - 4);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont small = notes_->font();
    small.setPixelSize(12);
    notes_->setFont(small);
    notes_->setText(QStringLiteral("1.请勿担心安全问题，本页面是阿里官网网页！\n"
                                   "2.如果担心安全问题，建议使用小号或子账号登陆。\n"
                                   "3.登陆成功后，关闭该窗口即可！"));

    const QString host = QString::fromStdString(text::GbkToUtf8(loginHost)).trimmed();
    // The caller's exec() lets the pending events run; running them here would let a second
    // click reach the caller while this window is not yet open.
    browser_->setUrl(QUrl(QStringLiteral("http://") + host + QStringLiteral("/")));
}

} // namespace gui
