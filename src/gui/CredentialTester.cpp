#include "gui/CredentialTester.h"

#include <QMetaObject>

namespace gui {

CredentialTester::CredentialTester(QObject* parent) : QObject(parent) {}

CredentialTester::~CredentialTester() {
    // After cancel() no callback runs any more, so none can post to this object once it is gone.
    if (run_)
        run_->cancel();
}

void CredentialTester::start(package::ApiCredentialList credentials,
                             package::KeyCheckOptions options, std::string tokenFile) {
    if (run_)
        run_->cancel();
    running_ = true;
    // Outcomes of an earlier test that were posted before it was let go of are dropped.
    const int generation = ++generation_;
    // The callbacks run on the check's thread and only post to this object, under the run's
    // lock that cancel() takes.
    run_ = package::CredentialCheckRun::start(
        std::move(credentials), std::move(options), std::move(tokenFile),
        [this, generation](std::size_t index, const package::KeyTest& test) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, index, test] {
                    if (generation == generation_)
                        emit checked(static_cast<int>(index), test);
                },
                Qt::QueuedConnection);
        },
        [this, generation] {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation != generation_)
                        return;
                    running_ = false;
                    emit finished();
                },
                Qt::QueuedConnection);
        });
}

} // namespace gui
