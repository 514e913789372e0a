/*
 * Keeps a copy of the product list on disk while this window holds the session file, and reports
 * at start how the previous session ended. takeSession locks the session file, reads its mark,
 * writes "running", starts observing the list and starts the saver thread. List changes schedule
 * saveNow after a delay through the host; saveNow hands a snapshot to the saver thread under the
 * mutex, and the thread writes it atomically. endCleanly flushes, waits, stops observing, and
 * either leaves a "kept" mark or removes the session file. Deferred callbacks hold a weak pointer
 * to self_ and do nothing once it is gone.
 */
#include "collect/ListCopyKeeper.h"

#include "app/FilePlaces.h"
#include "app/FileWrite.h"
#include "app/OperationLog.h"
#include "app/RecordFile.h"
#include "collect/ListFile.h"
#include "platform/Clock.h"
#include "text/Gbk.h"

#include <ctime>
#include <filesystem>

namespace collect {

using namespace text::literals;

namespace {

// What the session file holds: "running" while a session goes, "kept" after a clean end that
// kept the list for the next start; then the package of the session's last run, when any.
constexpr std::string_view kRunningMark = "running";
constexpr std::string_view kKeptMark = "kept";
constexpr std::string_view kPackageField = "package\t";

// SessionMark("running", "/d/a.pkg") gives "running\npackage\t/d/a.pkg\n". With an empty path it
// gives "running\n".
std::string SessionMark(std::string_view state, const std::string& packagePath) {
    std::string mark = std::string(state) + "\n";
    if (!packagePath.empty())
        mark += std::string(kPackageField) + packagePath + "\n";
    return mark;
}

// The package path a session file names; empty when none.
std::string PackageOfMark(const std::string& mark) {
    // Searching with the leading newline matches the field only at a line start. From
    // "kept\npackage\t/d/a.pkg\n" this yields "/d/a.pkg".
    const std::size_t at = mark.find("\n" + std::string(kPackageField));
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + 1 + kPackageField.size();
    const std::size_t end = mark.find('\n', start);
    return mark.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

std::string ListCopyPath(const std::string& dataDirectory) {
    return dataDirectory + "/product-list.copy";
}

std::string ListSessionPath(const std::string& dataDirectory) {
    return dataDirectory + "/product-list.session";
}

ListCopyKeeper::ListCopyKeeper(ProductList& list, ListCopyHost& host, std::string dataDirectory,
                               std::chrono::milliseconds delay,
                               std::chrono::milliseconds retryDelay)
    : list_(list), host_(host), directory_(std::move(dataDirectory)), delay_(delay),
      retryDelay_(retryDelay), self_(std::make_shared<ListCopyKeeper*>(this)) {}

// Observing stops first so no change schedules more work. Because saverMain writes a pending
// snapshot before it honours quit_, join returns only after that last write.
ListCopyKeeper::~ListCopyKeeper() {
    if (keeping_)
        list_.removeObserver(this);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (saver_.joinable())
        saver_.join();
}

PreviousSession ListCopyKeeper::begin() {
    // The data folder, made for the user alone when it is new.
    app::CreateFolders(directory_);
    // While another window holds the session file, tryTakeOver is retried every retryDelay_ until
    // the file can be taken.
    PreviousSession previous = takeSession();
    if (previous.end == PreviousSession::End::OtherWindow)
        host_.runLater(retryDelay_, [self = std::weak_ptr<ListCopyKeeper*>(self_)] {
            if (const auto keeper = self.lock())
                (*keeper)->tryTakeOver();
        });
    return previous;
}

// Keeps retrying while the file is busy and gives up for good when it cannot be opened. Once
// taken, a copy the other session left is set aside rather than offered, since this window already
// has its list; changed() then writes this window's list.
void ListCopyKeeper::tryTakeOver() {
    PreviousSession previous = takeSession();
    switch (previous.end) {
    case PreviousSession::End::OtherWindow:
        host_.runLater(retryDelay_, [self = std::weak_ptr<ListCopyKeeper*>(self_)] {
            if (const auto keeper = self.lock())
                (*keeper)->tryTakeOver();
        });
        return;
    case PreviousSession::End::NoDataFolder:
        return;
    case PreviousSession::End::Unclean:
    case PreviousSession::End::Kept:
    case PreviousSession::End::Clean:
        break;
    }
    // The other window's list stays where it was: this window's list goes to the copy now.
    if (previous.copy) {
        const std::string asidePath = app::SetFileAside(ListCopyPath(directory_), "earlier");
        host_.appendLogLine(
            app::LogLine("  另一个窗口没有正常退出，它的宝贝列表副本已改名为："_gbk +
                         text::Utf8ToGbk(asidePath) + "\r\n"));
    }
    host_.appendLogLine(
        app::LogLine("  另一个窗口已结束，这个窗口的宝贝列表从现在起保存副本\r\n"_gbk));
    changed();
}

PreviousSession ListCopyKeeper::takeSession() {
    PreviousSession previous;
    // Locked goes on to read the mark. Busy means another window holds the file, and Failed means
    // the data folder is unusable; neither starts saving.
    switch (session_.open(ListSessionPath(directory_))) {
    case platform::LockedFile::Opening::Locked:
        break;
    case platform::LockedFile::Opening::Busy:
        previous.end = PreviousSession::End::OtherWindow;
        return previous;
    case platform::LockedFile::Opening::Failed:
        previous.end = PreviousSession::End::NoDataFolder;
        return previous;
    }
    const auto mark = session_.readAll();
    // A non-empty mark means the last session did not remove the file. "kept\n…" marks a kept
    // list; anything else, such as a "running" mark left behind, counts as unclean.
    const bool unclean = mark && !mark->empty();
    const bool kept =
        unclean && mark->compare(0, kKeptMark.size() + 1, std::string(kKeptMark) + "\n") == 0;
    // If the running mark cannot be written, the file is removed and no saving starts, as if the
    // folder were unusable.
    if (!session_.truncate(0) || !session_.append(SessionMark(kRunningMark, {}))) {
        session_.remove();
        previous.end = PreviousSession::End::NoDataFolder;
        return previous;
    }
    keeping_ = true;
    list_.addObserver(this);
    saver_ = std::thread([this] { saverMain(); });
    if (!unclean)
        return previous;

    previous.end = kept ? PreviousSession::End::Kept : PreviousSession::End::Unclean;
    previous.packagePath = PackageOfMark(*mark);
    const std::string copyPath = ListCopyPath(directory_);
    // An unreadable copy offers nothing. A damaged one is renamed aside with "damaged" and its new
    // path returned. A copy with no rows is not offered.
    if (const auto bytes = ReadWholeFile(copyPath)) {
        auto copy = ParseListCopy(*bytes);
        if (!copy)
            previous.setAsidePath = app::SetFileAside(copyPath, "damaged");
        else if (!copy->rows.empty())
            previous.copy = std::move(copy);
    }
    return previous;
}

void ListCopyKeeper::restore(const ListCopy& copy) {
    list_.replaceRows(copy.rows);
}

// Scheduling a save overwrites the old copy with the list as it is now.
void ListCopyKeeper::discardCopy() {
    changed();
}

void ListCopyKeeper::noteRun(const std::string& packagePath) {
    if (!keeping_)
        return;
    // Truncating before appending keeps the file to one mark. If that fails, the plain running
    // mark is appended so the session still reads as not ended.
    runPackage_ = packagePath;
    // A mark that cannot be written whole falls back to the plain one: the session stays one
    // that has not ended.
    if (!session_.truncate(0) || !session_.append(SessionMark(kRunningMark, runPackage_)))
        session_.append(SessionMark(kRunningMark, {}));
}

// Even when it returns true, waitUntilSaved says only that the saver finished within the minute,
// not that the write worked. When no kept mark can be written, removing the file lets the next
// start see a clean end.
void ListCopyKeeper::endCleanly(bool keepForNextStart) {
    if (!keeping_)
        return;
    // A kept copy is the list as it is now, whatever was written before.
    if (scheduled_ || keepForNextStart)
        saveNow();
    const bool saved = waitUntilSaved(std::chrono::minutes(1));
    list_.removeObserver(this);
    keeping_ = false;
    if (keepForNextStart && saved && session_.truncate(0) &&
        session_.append(SessionMark(kKeptMark, runPackage_))) {
        session_.close();
        return;
    }
    session_.remove();
}

bool ListCopyKeeper::waitUntilSaved(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // False when the limit passes while a snapshot is still pending or being written.
    return wake_.wait_for(lock, limit, [this] { return !pending_ && !writing_; });
}

void ListCopyKeeper::rowsAppended(std::size_t, std::size_t) {
    changed();
}

void ListCopyKeeper::rowsRemoved(std::size_t, std::size_t) {
    changed();
}

void ListCopyKeeper::reset() {
    changed();
}

// scheduled_ merges bursts: any number of changes within one delay lead to a single save.
void ListCopyKeeper::changed() {
    if (!keeping_ || scheduled_)
        return;
    scheduled_ = true;
    host_.runLater(delay_, [self = std::weak_ptr<ListCopyKeeper*>(self_)] {
        if (const auto keeper = self.lock())
            (*keeper)->saveNow();
    });
}

void ListCopyKeeper::saveNow() {
    scheduled_ = false;
    {
        std::lock_guard lock(mutex_);
        // A newer snapshot replaces one the saver has not yet taken, so only the latest list is
        // written.
        pending_ = list_.rows();
    }
    wake_.notify_all();
}

void ListCopyKeeper::saverMain() {
    const std::string path = ListCopyPath(directory_);
    const std::weak_ptr<ListCopyKeeper*> self = self_;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || quit_; });
        if (!pending_)
            return;
        const std::vector<ProductListRow> rows = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        // The mutex is released during the write so the window thread can hand over the next
        // snapshot meanwhile.
        lock.unlock();
        const bool written = app::WriteFileAtomically(
            path, ListCopyBytes(rows, static_cast<long long>(std::time(nullptr))),
            app::FileAccess::OwnerOnly);
        lock.lock();
        writing_ = false;
        wake_.notify_all();
        // A failure is reported once per keeper, posted to the host's thread. The weak pointer
        // drops the report if the keeper is gone by then.
        if (!written && !failureReported_) {
            failureReported_ = true;
            host_.post([self, path] {
                if (const auto keeper = self.lock())
                    (*keeper)->host_.appendLogLine(app::LogLine("  宝贝列表副本写入失败："_gbk +
                                                                text::Utf8ToGbk(path) + "\r\n"));
            });
        }
    }
}

std::string RestoreListQuestion(const ListCopy& copy) {
    const std::time_t savedAt = static_cast<std::time_t>(copy.savedAt);
    // The save time is stored as seconds since the epoch and shown in local time.
    const std::tm local = platform::LocalCalendar(savedAt);
    return "上次程序没有正常退出。\r\n宝贝列表有一份副本：共 "_gbk +
           std::to_string(copy.rows.size()) + " 个宝贝，\r\n保存于 "_gbk + app::TimeText(local) +
           "。\r\n要恢复这个宝贝列表吗？"_gbk;
}

std::string DamagedListCopyMessage(const std::string& setAsidePath) {
    return "宝贝列表副本已损坏，不能恢复，已改名为：\r\n"_gbk + text::Utf8ToGbk(setAsidePath);
}

std::string NoListCopyMessage(PreviousSession::End end, const std::string& dataDirectory) {
    // Every end other than OtherWindow is reported as an unusable data folder.
    if (end == PreviousSession::End::OtherWindow)
        return "  本程序的另一个窗口正在运行，它结束以前这个窗口的宝贝列表不保存副本\r\n"_gbk;
    return "  数据文件夹无法使用，宝贝列表不保存副本："_gbk + text::Utf8ToGbk(dataDirectory) +
           "\r\n";
}

} // namespace collect
