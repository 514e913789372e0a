#include "gui/PackageRunHost.h"

#include "app/OperationLog.h"
#include "catalogue/CatalogueSettings.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/QtText.h"
#include "gui/SettingsPage.h"
#include "gui/WindowRunSources.h"
#include "gui/dialogs/CompletionWindow.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/QuestionBox.h"
#include "package/RunResume.h"

#include <QMetaObject>

namespace gui {

PackageRunHost::PackageRunHost(MainWindow& window)
    : QObject(&window), window_(window), settings_(std::make_shared<package::RunSettings>()) {
    CollectPage* page = window.collectPage();
    connect(page, &CollectPage::startClicked, this, &PackageRunHost::start);
    connect(page, &CollectPage::pauseClicked, this, &PackageRunHost::pauseOrContinue);
    connect(page, &CollectPage::stopClicked, this, &PackageRunHost::stop);
    connect(page, &CollectPage::completionTriggerClicked, this,
            &PackageRunHost::openCompletionWindowNow);

    // A setting changed during a run applies to the steps that read it afterwards.
    connect(page, &CollectPage::savePathChanged, this, &PackageRunHost::refreshSettings);
    connect(window.settingsPage(), &SettingsPage::edited, this, &PackageRunHost::refreshSettings);
    connect(window.settingsPage(), &SettingsPage::saved, this, &PackageRunHost::refreshSettings);
    connect(window.settingsPage()->priceTitleTab(), &PriceTitleTab::rulesChanged, this,
            &PackageRunHost::refreshSettings);
    connect(window.settingsPage()->picturesWordsTab(), &PicturesWordsTab::settingsChanged, this,
            &PackageRunHost::refreshSettings);
}

PackageRunHost::~PackageRunHost() {
    // The catalogue's writer may still be draining its queue: it tells this host nothing more.
    std::lock_guard lock(noticeTarget_->mutex);
    noticeTarget_->host = nullptr;
}

package::RunSetup PackageRunHost::runSetup() const {
    return package::BuildRunSetup(WindowRunSources(window_));
}

void PackageRunHost::refreshSettings() {
    settings_->setValues(runSetup().values);
}

package::PackageRun& PackageRunHost::run() {
    // One controller for the program's life: the pause caption carries over from run to run.
    if (!run_)
        run_ = std::make_unique<package::PackageRun>(window_.productList(), *this, settings_,
                                                     package::RunConfig{});
    return *run_;
}

std::shared_ptr<catalogue::CatalogueRecorder> PackageRunHost::catalogue() {
    // One recorder for the window's life; each run hands its products to it.
    if (!catalogue_)
        catalogue_ = catalogue::StartRecorder(
            catalogue::LoadCatalogueSettings(window_.context().places.optionsPath,
                                             window_.context().places.dataDirectory),
            [target = noticeTarget_](const std::string& message) {
                std::lock_guard lock(target->mutex);
                if (target->host != nullptr)
                    target->host->post([host = target->host, line = app::LogLine(message)] {
                        host->appendLogLine(line);
                    });
            });
    return catalogue_;
}

void PackageRunHost::start() {
    // Keys and settings as they stand now: a key added since the last run is used by this one.
    package::RunSetup setup = runSetup();
    settings_->setValues(std::move(setup.values));
    setup.config.catalogue = catalogue();
    const std::string packagePath = settings_->values().packagePath;
    if (run().start(std::move(setup.config))) {
        runPackagePath_ = packagePath;
        emit started(packagePath);
    }
}

void PackageRunHost::pauseOrContinue() {
    run().pauseOrContinue();
    window_.collectPage()->setPauseCaption(FromGbk(run_->pauseCaption()));
}

void PackageRunHost::stop() {
    if (run_)
        run_->stop();
}

bool PackageRunHost::isRunning() const {
    return run_ && run_->isRunning();
}

void PackageRunHost::keepForLater() {
    if (run_)
        run_->interrupt();
}

void PackageRunHost::post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void PackageRunHost::appendLogLine(const std::string& line) {
    window_.collectPage()->appendLogLine(line);
}

void PackageRunHost::showMessage(const std::string& text, const std::string& title) {
    MessageBox::showGbk(text, title);
}

void PackageRunHost::openCompletionWindow(const package::CompletionCounts& /*counts*/) {
    // The completion window opens through its trigger button, as a click on it would; the
    // window asks the run, which holds these counts as those of its last run now.
    window_.collectPage()->clickCompletionTrigger();
}

void PackageRunHost::openCompletionWindowNow() {
    // A window of its own on the screen, closed with the program at the latest. During a run
    // it shows the running counts.
    CompletionWindow::open(run().completionCounts(), &window_);
}

void PackageRunHost::setRunControls(package::RunControls controls) {
    window_.collectPage()->setRunning(controls == package::RunControls::Running);
}

void PackageRunHost::showProgress(const package::RunProgress& progress) {
    window_.setStatusText(QStringLiteral("生成数据包：已处理 %1/%2 个宝贝，成功 %3 个，失败 %4 个")
                              .arg(progress.productsDone)
                              .arg(progress.productTotal)
                              .arg(progress.rowCount)
                              .arg(progress.failedCount));
}

bool PackageRunHost::continueInterruptedRun(const package::InterruptedRun& run) {
    using namespace text::literals;
    return QuestionBox::askGbk(package::ContinueQuestion(run), "提示"_gbk);
}

bool PackageRunHost::startAfreshAfterChanges(const package::InterruptedRun& run) {
    using namespace text::literals;
    return QuestionBox::askGbk(package::ChangedRunMessage(run) +
                                   "\r\n要从头重新生成吗？选“否”将不生成，断点记录保留。"_gbk,
                               "提示"_gbk);
}

void PackageRunHost::runEnded() {
    const package::CompletionCounts counts = run().completionCounts();
    window_.setStatusText(QStringLiteral("数据包生成完毕：共 %1 个宝贝，成功 %2 个，失败 %3 个")
                              .arg(counts.productTotal)
                              .arg(counts.rowCount)
                              .arg(counts.failedCount),
                          false);
    emit ended();
}

} // namespace gui
