#pragma once
// 授权 on the tab 开放平台应用: the member's login page for an app in an embedded browser. The
// navigation to the app's redirect address is caught and never loaded; its code, once the state
// is checked, is exchanged for the member's tokens off the user-interface thread, and they are
// kept beside the keys. A reply that is not ours (another state) is refused and said so.

#include "package/WorkerContext.h"

#include <QDialog>

#include <string>

class QLabel;
class QUrl;
class QWebEngineView;

namespace package {
struct TokenExchange;
}

namespace gui {

struct AuthorisationRequest {
    std::string authHost;    // SERVER/auth_host
    std::string gatewayHost; // SERVER/gateway
    package::ApiCredential credential;
    std::string redirectUri;
    std::string tokenFile; // MemberTokenFilePath of the options file
};

class AuthorisationWindow : public QDialog {
    Q_OBJECT
public:
    explicit AuthorisationWindow(AuthorisationRequest request, QWidget* parent = nullptr);

    QWebEngineView* browser() const { return browser_; }
    // The last message shown under the page.
    QString message() const;

signals:
    // The member's tokens are kept; `text` says for whom and until when.
    void authorised(const QString& text);

private:
    void replyArrived(const QUrl& url);
    void exchanged(const package::TokenExchange& exchange);

    const AuthorisationRequest request_;
    const std::string state_;
    QWebEngineView* browser_ = nullptr;
    QLabel* message_ = nullptr;
    bool exchanging_ = false;
};

} // namespace gui
