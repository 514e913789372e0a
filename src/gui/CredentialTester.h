#pragma once
// 测试 for a list of app keys: the engine's tests (each key, then the product operations it may
// call) run on a thread of their own and each outcome comes back to the user-interface thread
// as a signal. The window never waits: a new
// test or the tester's end lets go of the one under way at once.

#include "package/CredentialCheck.h"
#include "package/CredentialCheckRun.h"
#include "package/ProductApiCheck.h"

#include <QObject>

#include <memory>
#include <string>

namespace gui {

class CredentialTester : public QObject {
    Q_OBJECT
public:
    explicit CredentialTester(QObject* parent = nullptr);
    ~CredentialTester() override;

    // `tokenFile`: where the member's tokens are kept (empty: none are sent).
    void start(package::ApiCredentialList credentials, package::KeyCheckOptions options,
               std::string tokenFile);
    bool running() const { return running_; }

signals:
    void checked(int index, const package::KeyTest& test);
    void finished();

private:
    std::shared_ptr<package::CredentialCheckRun> run_;
    bool running_ = false;
    int generation_ = 0; // of the test under way
};

} // namespace gui
