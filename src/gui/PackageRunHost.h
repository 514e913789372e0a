#pragma once
// The package run in the windowed program: the buttons 生成数据包, 暂停 / 继续 and 停止 drive the
// engine's run, and the run reaches the window only through queued calls to the
// user-interface thread, which never waits for a worker. The settings the workers read are
// kept up to date from the page's controls as the user changes them.

#include "package/PackageRun.h"
#include "package/RunHost.h"
#include "package/RunSetup.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace gui {

class MainWindow;

class PackageRunHost : public QObject, public package::RunHost {
    Q_OBJECT
public:
    explicit PackageRunHost(MainWindow& window);
    // Stops a running run without waiting for its workers.
    ~PackageRunHost() override;

    void start();
    void pauseOrContinue();
    void stop();
    // A run goes now.
    bool isRunning() const;
    // The package path (GBK) of the running run, or of the last one that started.
    const std::string& runPackagePath() const { return runPackagePath_; }
    // Ends the running run as the program's end would, keeping its journal for a later run.
    void keepForLater();

    // package::RunHost
    void post(std::function<void()> task) override;
    void appendLogLine(const std::string& line) override;
    void showMessage(const std::string& text, const std::string& title) override;
    void openCompletionWindow(const package::CompletionCounts& counts) override;
    void setRunControls(package::RunControls controls) override;
    void showProgress(const package::RunProgress& progress) override;
    bool continueInterruptedRun(const package::InterruptedRun& run) override;
    bool startAfreshAfterChanges(const package::InterruptedRun& run) override;
    void runEnded() override;

signals:
    // A run has started on the package at `packagePath` (GBK).
    void started(const std::string& packagePath);
    // The run has ended and its completion window is open.
    void ended();

private:
    package::PackageRun& run();
    // The catalogue's recorder, started at the first run.
    std::shared_ptr<catalogue::CatalogueRecorder> catalogue();
    // The run's keys and settings as the window holds them now.
    package::RunSetup runSetup() const;
    void refreshSettings();
    // The trigger pms: the completion window with the counts as the run has them now.
    void openCompletionWindowNow();

    // Where the catalogue's writer thread sends what it has to say; cleared when this host
    // goes, so a writer that outlives it tells nobody.
    struct NoticeTarget {
        explicit NoticeTarget(PackageRunHost* target) : host(target) {}
        std::mutex mutex;
        PackageRunHost* host;
    };

    MainWindow& window_;
    const std::shared_ptr<package::RunSettings> settings_;
    const std::shared_ptr<NoticeTarget> noticeTarget_ = std::make_shared<NoticeTarget>(this);
    std::shared_ptr<catalogue::CatalogueRecorder> catalogue_;
    std::unique_ptr<package::PackageRun> run_;
    std::string runPackagePath_;
};

} // namespace gui
