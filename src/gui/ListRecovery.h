#pragma once
// The product list's copy in the windowed program: after the start-up, what the last session
// left (the list of a session that ended uncleanly or kept its list, and the package run that
// did not end) is offered back in one question; from then on the copy follows the list a
// moment after each change, and a clean end of the program brings it up to date and closes
// the session, keeping the list for the next start when the engine says so.
//
// An end asked for while a package run goes asks whether to keep the run for later: kept, the
// run stops with its journal and the list kept; not kept, it stops as 停止 does.

#include "collect/ListCopyKeeper.h"

#include <QObject>

#include <chrono>

namespace gui {

class MainWindow;
class PackageRunHost;

class ListRecovery : public QObject, public collect::ListCopyHost {
    Q_OBJECT
public:
    // `runs`, when given, outlives this object: its runs are noted in the session, and an end
    // during one of them asks about it.
    explicit ListRecovery(MainWindow& window, PackageRunHost* runs = nullptr,
                          std::chrono::milliseconds delay = std::chrono::milliseconds(1000));

    // Takes the session and offers back what the last one left.
    void offer();
    // The program ends cleanly.
    void endCleanly();
    collect::ListCopyKeeper& keeper() { return keeper_; }

    // collect::ListCopyHost
    void post(std::function<void()> task) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    void appendLogLine(const std::string& line) override;

private:
    // The user confirmed the end: a running package run is kept for later or stopped.
    void decideAboutRun();

    MainWindow& window_;
    PackageRunHost* const runs_;
    bool runKept_ = false;
    collect::ListCopyKeeper keeper_; // last: it goes before what it calls
};

} // namespace gui
