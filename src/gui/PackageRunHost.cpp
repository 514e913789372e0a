#include "gui/PackageRunHost.h"

#include "app/OperationLog.h"
#include "catalogue/CatalogueSettings.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/QtText.h"
#include "gui/SettingsPage.h"
#include "gui/dialogs/CompletionWindow.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/QuestionBox.h"
#include "net/TrustedCertificates.h"
#include "package/MemberToken.h"
#include "package/MemberTokenKeeper.h"
#include "package/RunResume.h"
#include "settings/NetworkSettings.h"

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

void PackageRunHost::refreshSettings() {
    const settings::SavePathParts& parts = window_.collectPage()->savePathParts();
    package::RunSettingsValues values = package::RunSettingsFromOptions(
        window_.settingsPage()->form(), window_.programOptions(),
        window_.collectPage()->savePathText(), parts.saveDirectory + parts.packageBaseName);
    values.rules = window_.settingsPage()->priceTitleTab()->rules();
    values.shopReady = window_.settingsPage()->picturesWordsTab()->settings();
    settings_->setValues(std::move(values));
}

package::PackageRun& PackageRunHost::run() {
    // One controller for the program's life: the pause caption carries over from run to run.
    // A product operation chosen since (on the tab 开放平台应用) takes a new one while idle.
    const std::string productApi = window_.context().server.productApi;
    if (run_ && productApi != runProductApi_ && !run_->isRunning())
        run_.reset();
    if (!run_) {
        const settings::NetworkSettings network =
            settings::LoadNetworkSettings(window_.context().places.optionsPath);
        net::SetTrustedCertificateFile(network.caFile);
        package::RunConfig config;
        config.credentials = window_.context().credentials;
        config.gatewayHost = window_.context().server.gateway;
        config.keepAlive = network.keepAlive;
        config.picturesAtOnce = network.picturesAtOnce;
        config.productApi =
            package::ParseProductApi(productApi).value_or(package::ProductApi::OfferGet);
        if (config.productApi != package::ProductApi::OfferGet) {
            package::MemberTokenKeeperOptions tokens;
            tokens.tokenFile = package::MemberTokenFilePath(window_.context().places.optionsPath);
            tokens.gatewayHost = config.gatewayHost;
            tokens.credentials = config.credentials;
            config.tokens = std::make_shared<package::MemberTokenKeeper>(std::move(tokens));
        }
        runProductApi_ = productApi;
        config.sourceOperation = window_.context().server.productApi;
        config.catalogue = catalogue::StartRecorder(
            catalogue::LoadCatalogueSettings(window_.context().places.optionsPath,
                                             window_.context().places.dataDirectory),
            [target = noticeTarget_](const std::string& message) {
                std::lock_guard lock(target->mutex);
                if (target->host != nullptr)
                    target->host->post([host = target->host, line = app::LogLine(message)] {
                        host->appendLogLine(line);
                    });
            });
        run_ =
            std::make_unique<package::PackageRun>(window_.productList(), *this, settings_, config);
    }
    return *run_;
}

void PackageRunHost::start() {
    refreshSettings();
    run().start();
}

void PackageRunHost::pauseOrContinue() {
    run().pauseOrContinue();
    window_.collectPage()->setPauseCaption(FromGbk(run_->pauseCaption()));
}

void PackageRunHost::stop() {
    if (run_)
        run_->stop();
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
