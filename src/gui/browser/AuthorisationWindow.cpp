/*
 * Shows the authorisation address in a web view on the shared browser profile and waits for the
 * redirect. A page subclass cancels that one navigation and passes its address to replyArrived,
 * which reads the code against state_ and exchanges it on an engine thread. The result comes back
 * on the user-interface thread to exchanged, which writes the token into the token file under the
 * app key and accepts the dialog. exchanging_ keeps one exchange running at a time.
 */
#include "gui/browser/AuthorisationWindow.h"

#include "app/EngineThreads.h"
#include "gui/QtText.h"
#include "gui/browser/BrowserProfile.h"
#include "package/AuthorisationAddress.h"
#include "package/MemberToken.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace gui {

namespace {

// Lets every navigation through but the one to the redirect address, which it hands over.
class RedirectCatchingPage : public QWebEnginePage {
public:
    RedirectCatchingPage(std::string redirectUri, std::function<void(const QUrl&)> caught,
                         QObject* parent)
        : QWebEnginePage(SharedBrowserProfile(), parent), redirectUri_(std::move(redirectUri)),
          caught_(std::move(caught)) {}

protected:
    // Both this check and replyArrived read the fully encoded address. Returning false stops the
    // load, so the redirect address is never requested.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!package::IsRedirectAddress(url.toString(QUrl::FullyEncoded).toStdString(),
                                        redirectUri_))
            return true;
        caught_(url);
        return false;
    }

private:
    const std::string redirectUri_;
    const std::function<void(const QUrl&)> caught_;
};

} // namespace

AuthorisationWindow::AuthorisationWindow(AuthorisationRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)), state_(package::NewAuthorisationState()) {
    setObjectName("AuthorisationWindow");
    setWindowTitle("授权 AppKey " + FromGbk(request_.credential.appKey) + " 读取 1688 商品");
    resize(760, 560);
    browser_ = new QWebEngineView(this);
    browser_->setObjectName("authorisationBrowser");
    auto* page = new RedirectCatchingPage(
        request_.redirectUri, [this](const QUrl& url) { replyArrived(url); }, browser_);
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    browser_->setPage(page);
    message_ = new QLabel("请登录 1688 会员并同意授权；授权后这个窗口自动关闭。");
    message_->setObjectName("authorisationMessage");
    message_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(message_);
    browser_->setUrl(QUrl(QString::fromStdString(package::AuthoriseAddress(
        request_.authHost, request_.credential.appKey, request_.redirectUri, state_))));
}

QString AuthorisationWindow::message() const {
    return message_->text();
}

void AuthorisationWindow::replyArrived(const QUrl& url) {
    if (exchanging_)
        return;
    const package::AuthorisationReply reply = package::ReadAuthorisationReply(
        url.toString(QUrl::FullyEncoded).toStdString(), request_.redirectUri, state_);
    // No code means the reply was refused: its error is shown, and the dialog stays open for
    // another try in the page.
    if (reply.code.empty()) {
        message_->setText(FromGbk(reply.error));
        return;
    }
    exchanging_ = true;
    message_->setText("正在向开放平台换取令牌……");
    // The exchange waits on the network: on a thread of its own, reporting back here.
    QPointer<AuthorisationWindow> self(this);
    const AuthorisationRequest request = request_;
    const std::string code = reply.code;
    const bool started = app::StartEngineThread([self, request, code] {
        const package::TokenExchange exchange = package::ExchangeAuthorisationCode(
            request.gatewayHost, request.credential, request.redirectUri, code);
        // Posted to the application object on the user-interface thread, so exchanged and the
        // check of self run there.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, exchange] {
            if (self)
                self->exchanged(exchange);
        });
    });
    // Clearing the flag lets the next redirect try again.
    if (!started) {
        exchanging_ = false;
        message_->setText("无法开始换取令牌，请再试一次。");
    }
}

void AuthorisationWindow::exchanged(const package::TokenExchange& exchange) {
    exchanging_ = false;
    if (!exchange.done) {
        message_->setText("开放平台没有给出令牌：" + QString::fromStdString(exchange.error));
        return;
    }
    package::MemberTokens tokens = package::LoadMemberTokens(request_.tokenFile);
    tokens[request_.credential.appKey] = exchange.token;
    if (!package::SaveMemberTokens(request_.tokenFile, tokens)) {
        message_->setText("令牌文件写不进去：" + QString::fromStdString(request_.tokenFile));
        return;
    }
    const QString text = "AppKey " + FromGbk(request_.credential.appKey) + " 已授权，会员 " +
                         QString::fromStdString(exchange.token.memberId) + "。";
    message_->setText(text);
    emit authorised(text);
    accept();
}

} // namespace gui
