#pragma once
// Keeps the copy of the product list in the program's data folder up to date, and finds out at
// the next start whether the program ended without saying so (a crash, a kill, a power cut).
//
// A change of the list does not write at once: the first change after a write asks the host for
// a moment's delay, and the list as it is then goes to a saver thread of the keeper's own, which
// writes the copy through the atomic writer (for the user alone). A crawl appending page after
// page thus writes the copy at most once per delay, and the list's thread never waits for the
// disk. Only the end of the program waits for the last write.
//
// A session file beside the copy, held locked while the program runs, marks a session that has
// not ended: a clean end removes it, so finding it unlocked at the next start means the last
// session ended uncleanly. Finding it locked means another window of the program runs now; this
// one then keeps no copy until that window has ended: it looks again every few seconds, and
// then takes the session over (one log line), writing its own list to the copy. A copy that
// window left by ending uncleanly is set aside first, not overwritten.
//
// The session file also names the package of the last run this session started, so that a
// run cut short can be found again. A clean end may keep the list for the next start: the
// session file then says so instead of going, and the next start offers the copy as after an
// unclean end.

#include "collect/ListCopy.h"
#include "collect/ProductList.h"
#include "platform/LockedFile.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace collect {

// What the keeper asks of the program that shows the list.
class ListCopyHost {
public:
    virtual ~ListCopyHost() = default;
    // Any thread; never waits. Runs `task` on the list's thread.
    virtual void post(std::function<void()> task) = 0;
    // The list's thread: runs `task` there after `delay`.
    virtual void runLater(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // The list's thread: one operation log line (GBK).
    virtual void appendLogLine(const std::string& line) = 0;
};

// The copy's and the session file's paths in the data folder (native paths).
std::string ListCopyPath(const std::string& dataDirectory);
std::string ListSessionPath(const std::string& dataDirectory);

// What the previous session of the program left.
struct PreviousSession {
    enum class End {
        Clean,        // ended cleanly, or there was none
        Unclean,      // ended without a clean end
        Kept,         // ended cleanly and kept its list for this start
        OtherWindow,  // another window of the program runs: this one keeps no copy
        NoDataFolder, // the data folder cannot be used: this window keeps no copy
    };
    End end = End::Clean;
    // After an unclean end or a kept list: the copy, when it could be read and holds rows.
    std::optional<ListCopy> copy;
    // After an unclean end or a kept list: a damaged copy, renamed to this path (native); empty
    // when none.
    std::string setAsidePath;
    // After an unclean end or a kept list: the package path (GBK) of the last package run that
    // session started; empty when it started none.
    std::string packagePath;
};

class ListCopyKeeper : public ProductListObserver {
public:
    ListCopyKeeper(ProductList& list, ListCopyHost& host, std::string dataDirectory,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(1000),
                   std::chrono::milliseconds retryDelay = std::chrono::milliseconds(3000));
    // Stops watching the list and lets the saver finish what it was handed. Without
    // endCleanly() the session stays open, as after a crash.
    ~ListCopyKeeper() override;
    ListCopyKeeper(const ListCopyKeeper&) = delete;
    ListCopyKeeper& operator=(const ListCopyKeeper&) = delete;

    // Takes this program's session and says how the last one ended; from here on every change
    // of the list reaches the copy. Called once, before the list first changes.
    PreviousSession begin();
    // The user takes the copy back: it becomes the list.
    void restore(const ListCopy& copy);
    // The user lets the copy go: it will follow the list from now on.
    void discardCopy();
    // A package run of this session starts on the package at `packagePath` (GBK): the session
    // file names it from now on.
    void noteRun(const std::string& packagePath);
    // A clean end: the copy is brought up to date (waiting for the disk) and the session ends.
    // With `keepForNextStart` the next start offers the copy (and the last run's package).
    void endCleanly(bool keepForNextStart = false);

    // This window keeps the copy (it holds the session).
    bool keeping() const { return keeping_; }

    // Waits until the saver has written everything handed to it; false after `limit`.
    bool waitUntilSaved(std::chrono::milliseconds limit);

    // ProductListObserver
    void rowsAppended(std::size_t first, std::size_t count) override;
    void rowsRemoved(std::size_t first, std::size_t last) override;
    void reset() override;

private:
    // Opens and takes the session file: what the last session left, or why it was not taken.
    PreviousSession takeSession();
    // Another window held the session: takes it over once that window has ended.
    void tryTakeOver();
    void changed();
    void saveNow();
    void saverMain();

    ProductList& list_;
    ListCopyHost& host_;
    const std::string directory_;
    const std::chrono::milliseconds delay_;
    const std::chrono::milliseconds retryDelay_;
    platform::LockedFile session_;
    bool keeping_ = false;   // this window keeps the copy
    bool scheduled_ = false; // a save waits for its moment
    std::string runPackage_; // GBK: the package of the last run started in this session
    // Tasks handed to the host check it before they touch the keeper.
    std::shared_ptr<ListCopyKeeper*> self_;

    std::mutex mutex_; // guards the saver's fields below
    std::condition_variable wake_;
    std::optional<std::vector<ProductListRow>> pending_;
    bool writing_ = false;
    bool quit_ = false;
    bool failureReported_ = false;
    std::thread saver_;
};

// The question asked after an unclean end (GBK): the copy's row count and time.
std::string RestoreListQuestion(const ListCopy& copy);
// The message about a damaged copy that was renamed (GBK).
std::string DamagedListCopyMessage(const std::string& setAsidePath);
// The log message when this window keeps no copy (GBK).
std::string NoListCopyMessage(PreviousSession::End end, const std::string& dataDirectory);

} // namespace collect
