#pragma once
// The product list's copy in the windowed program: after the start-up, a list left by a session
// that ended uncleanly is offered back (one question with its row count and time); from then on
// the copy follows the list a moment after each change, and a clean end of the program brings
// it up to date and closes the session.

#include "collect/ListCopyKeeper.h"

#include <QObject>

#include <chrono>

namespace gui {

class MainWindow;

class ListRecovery : public QObject, public collect::ListCopyHost {
    Q_OBJECT
public:
    explicit ListRecovery(MainWindow& window,
                          std::chrono::milliseconds delay = std::chrono::milliseconds(1000));

    // Takes the session and offers the list of an unclean end back.
    void offer();
    // The program ends cleanly.
    void endCleanly() { keeper_.endCleanly(); }
    collect::ListCopyKeeper& keeper() { return keeper_; }

    // collect::ListCopyHost
    void post(std::function<void()> task) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    void appendLogLine(const std::string& line) override;

private:
    MainWindow& window_;
    collect::ListCopyKeeper keeper_; // last: it goes before what it calls
};

} // namespace gui
