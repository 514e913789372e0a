/*
 * Connects the main window to the list copy keeper. offer() takes the session at start-up, logs or
 * shows what the last session left, and asks once whether to bring back its list and package path.
 * decideAboutRun() answers the window's end confirmation by keeping or stopping a running package
 * run, and endCleanly() then closes the session, keeping the list when KeepListAtEnd says so. The
 * keeper calls back through post, runLater and appendLogLine, which run its work on the Qt event
 * loop and write to the collect page's log.
 */
#include "gui/ListRecovery.h"

#include "app/OperationLog.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/QuestionBox.h"
#include "package/LeftWork.h"
#include "settings/ListSettings.h"
#include "text/Gbk.h"

#include <QMetaObject>
#include <QTimer>

namespace gui {

using namespace text::literals;

ListRecovery::ListRecovery(MainWindow& window, PackageRunHost* runs,
                           std::chrono::milliseconds delay)
    : QObject(&window), window_(window), runs_(runs),
      keeper_(window.productList(), *this, window.context().places.dataDirectory, delay) {
    // confirmExit() emits endConfirmed() just before endRequested(), so the run is settled and
    // runKept_ set before the end proceeds.
    connect(&window, &MainWindow::endConfirmed, this, &ListRecovery::decideAboutRun);
    if (runs_ != nullptr)
        connect(runs_, &PackageRunHost::started, this,
                [this](const std::string& packagePath) { keeper_.noteRun(packagePath); });
}

void ListRecovery::offer() {
    const collect::PreviousSession previous = keeper_.begin();
    using End = collect::PreviousSession::End;
    // Another window holds the session, so this one moves aside and logs that it keeps no list
    // copy.
    if (previous.end == End::OtherWindow)
        window_.stepAsideForAnotherWindow();
    if (previous.end == End::OtherWindow || previous.end == End::NoDataFolder)
        appendLogLine(app::LogLine(
            collect::NoListCopyMessage(previous.end, window_.context().places.dataDirectory)));
    if (!previous.setAsidePath.empty())
        MessageBox::showGbk(collect::DamagedListCopyMessage(previous.setAsidePath), "提示"_gbk);
    const package::LeftWork work = package::FindLeftWork(previous);
    // With nothing to offer, the copy is discarded only after an unclean or kept end; other ends
    // leave it alone.
    if (!work.any()) {
        if (previous.end == End::Unclean || previous.end == End::Kept)
            keeper_.discardCopy();
        return;
    }
    if (!QuestionBox::askGbk(package::LeftWorkQuestion(work), "提示"_gbk)) {
        keeper_.discardCopy();
        return;
    }
    // Accepted with only a package path left: the copy is still discarded, and just the save path
    // comes back.
    if (work.list)
        keeper_.restore(*work.list);
    else
        keeper_.discardCopy();
    if (!work.packagePath.empty()) {
        // The run's own package path, so that 生成数据包 finds its journal.
        window_.collectPage()->setDefaultSavePath(work.packagePath);
        appendLogLine(app::LogLine("  保存路径已设为上次没有生成完的数据包："_gbk +
                                   work.packagePath + "\r\n"));
    }
}

void ListRecovery::decideAboutRun() {
    // Cleared first, so an earlier kept answer never carries over to an end with no run going.
    runKept_ = false;
    if (runs_ == nullptr || !runs_->isRunning())
        return;
    if (QuestionBox::askGbk(package::KeepRunQuestion(runs_->runPackagePath()), "提示"_gbk)) {
        runs_->keepForLater();
        runKept_ = true;
    } else {
        runs_->stop();
    }
}

void ListRecovery::endCleanly() {
    // Reads the option from the options file at each end, so a change made on the 配置 page counts.
    const bool keep = package::KeepListAtEnd(
        settings::LoadListSettings(window_.context().places.optionsPath).keepAtExit,
        window_.productList().count(), runKept_);
    keeper_.endCleanly(keep);
}

void ListRecovery::post(std::function<void()> task) {
    // Queued: the task runs on a later turn of the event loop, never inside the caller.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void ListRecovery::runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    // With this object as context, a pending task is dropped if the object is deleted first.
    QTimer::singleShot(delay, this, std::move(task));
}

void ListRecovery::appendLogLine(const std::string& line) {
    window_.collectPage()->log()->appendLine(line);
}

} // namespace gui
