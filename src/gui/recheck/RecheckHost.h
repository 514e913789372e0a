#pragma once
// 复查 in the window: the button asks where to write the report, then the engine's re-check
// runs on an engine thread of its own over the list as it stands, so the window stays alive;
// its log lines go to the operation log and its progress to the status bar. When it is done
// the results open in a window of their own, whose 导入变化宝贝 makes the changed products
// the list. 停止 ends a running re-check (nothing is written then).
//
// The engine thread reaches the window only through queued calls, and only while this host
// lives: a host that goes (the program ends) stops the re-check and is told nothing more.

#include "catalogue/RecheckRun.h"
#include "gui/FileDialog.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

namespace gui {

class MainWindow;
class RecheckResultsWindow;

class RecheckHost : public QObject {
    Q_OBJECT
public:
    explicit RecheckHost(MainWindow& window);
    // Stops a running re-check without waiting for it.
    ~RecheckHost() override;

    // The 复查 button.
    void start();
    // The 停止 button: ends a running re-check.
    void stop();
    bool running() const { return job_ != nullptr; }
    // The results window shown last, while it is open.
    RecheckResultsWindow* resultsWindow() const;

signals:
    // The re-check has ended: its results are shown, or why there are none was said.
    void finished();

private:
    struct Job;
    void finish(const catalogue::RecheckResult& result);
    void importChanged(const std::vector<collect::ProductListRow>& rows);

    MainWindow& window_;
    const FileDialog reportDialog_;
    std::shared_ptr<Job> job_;
    std::string reportPath_;    // native path of the running or last re-check's report
    std::string cataloguePath_; // where its price histories are read
    QPointer<RecheckResultsWindow> results_;
};

} // namespace gui
