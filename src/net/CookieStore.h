#pragma once
// A cookie store of the process. Every request that is allowed cookies sends the stored cookies
// of its host and files the cookies its answers set; the embedded browser mirrors its cookies in
// (setCookie, putCookie) and out (list, after a change listener call). It is safe to use from any
// thread (a libcurl share handle whose locks are held here). The program uses one, instance();
// tests may make more.
//
// The store lives in memory until openFile names its file; from then on the persistent cookies
// (those with an expiry time) are kept there, readable by the user alone (mode 0600). The file
// is saved in batches: a change marks the store, and a saver thread writes it at most once per
// save interval; save() writes at once (the program's network session calls it at its end).
// Session cookies are never written.
//
// Several programs may keep the same file (two windows, a scheduled tallowmere-cli). A save
// therefore never writes this store's view over the file: under an advisory lock on the lock
// file beside it ("cookies.txt.lock"), it reads what the file holds now, merges and writes the
// result in one rename. The merge goes by what this store changed since it last read or wrote
// the file:
//   - a cookie it added or changed is written, replacing the file's cookie of the same domain,
//     path and name (of two programs that changed one cookie, the later save wins);
//   - a cookie it removed, or that expired, is removed from the file only when the file still
//     holds the very cookie this store knew; one that another program has set anew since stays;
//   - every other cookie of the file stays as the file has it, and the store takes it in: a
//     login made in another program reaches this one, and a cookie another program removed is
//     removed here too. A session cookie held here is never replaced by the file's cookie of
//     the same domain, path and name, and removes that one from the file only when it replaced
//     it here (an answer that turned a lasting cookie into a session cookie).
// Expired cookies are dropped from the file whoever saves it.

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct StoredCookie {
    std::string domain; // the host, or the domain a domain cookie covers
    bool includeSubdomains = false;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    long long expires = 0; // seconds since 1970-01-01 UTC; 0 for a session cookie
    std::string name;
    std::string value;
};

class CookieStore {
public:
    // The store of the process. Never destroyed: threads that outlive the end of the program may
    // still use it.
    static CookieStore& instance();

    CookieStore();
    // Ends the saver (see stopSaver); writes nothing.
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Adds the cookies of `path` (a missing file adds none) and keeps the file up to date from
    // now on. An empty path returns the store to memory only. Changes not yet saved go to the
    // file that was open before. False when the file exists but cannot be read.
    bool openFile(const std::string& path);
    std::string filePath() const;

    // Files a cookie for `address` ("http://host/..."), as if the answer from that address had
    // set "name=data": data is the value followed by the usual attributes (path, domain,
    // expires, max-age, secure, httponly). An expiry in the past removes the cookie. False when
    // the address has no host, the name is not a cookie name, or the domain attribute names a
    // domain the host is not part of.
    bool setCookie(std::string_view address, std::string_view name, std::string_view data);

    // Files `cookie` as it stands (an expiry in the past removes the cookie of that domain,
    // path and name). False when its domain, name, value or path cannot be a cookie's.
    bool putCookie(const StoredCookie& cookie);

    // Every cookie held, expired ones left out.
    std::vector<StoredCookie> list() const;
    // Grows with every change of the held cookies: a reader that saw the same count before has
    // seen the cookies as they are (but for expiry).
    std::uint64_t changeCount() const { return changeCount_.load(); }

    // Forgets every cookie; the next save removes them from the file, as far as they are the
    // ones this store read or wrote there.
    void clear();

    // Merges the persistent cookies into the file now (see above); true when there is no file.
    // False when the file could not be read, locked within a second, or written; it is then
    // left as it was.
    bool save();

    // Ends the saver thread and waits for it (a write it has begun is finished first). From then
    // on only save() writes the file, until openFile starts the saver again.
    void stopSaver();

    // The least time between two saves by the saver (2 seconds unless set).
    void setSaveInterval(std::chrono::milliseconds interval);

    // `listener` is called after every change of the held cookies, on the thread that made it
    // (a fetch thread for the cookies an answer set). It must return quickly and must not
    // change the store. An empty function removes the listener; once that call returns, the
    // old listener is not running and is never called again.
    void setChangeListener(std::function<void()> listener);

    // Lets a transfer send the stored cookies of its host and file the ones it receives.
    void attach(CURL* easy);
    // Called after a transfer that received cookies.
    void receivedCookies();

private:
    using CookieMap = std::map<std::string, StoredCookie>; // by domain, path and name

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);
    void addLine(const std::string& line);
    void changed();
    void notifyListener();
    void startSaver();
    void saverLoop();
    bool writeFile();
    bool mergeInto(const std::string& path); // fileMutex_ held
    // Files the cookies of `merged` (the file as just saved) that differ from `mine` (the
    // store's lasting cookies before the save) and removes those it lacks. fileMutex_ held.
    void takeIn(const CookieMap& merged, const CookieMap& mine, long long now);
    std::vector<StoredCookie> listLocked() const; // controlMutex_ held

    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    CURLSH* share_ = nullptr;
    std::atomic<std::uint64_t> changeCount_{0};
    mutable std::mutex controlMutex_; // guards control_ and path_
    CURL* control_ = nullptr;         // attached to the share; used to add and list cookies
    std::string path_;

    std::mutex fileMutex_; // one save at a time; taken before controlMutex_
    // The persistent cookies of the file as this store last read or wrote it: whatever differs
    // from it in the store was changed here, whatever differs in the file was changed elsewhere.
    CookieMap known_;

    std::mutex saveMutex_; // guards the saver's state
    std::condition_variable saveWake_;
    std::condition_variable saverEnded_;
    bool dirty_ = false;
    bool saverRunning_ = false;
    bool saverStopping_ = false;
    std::chrono::milliseconds saveInterval_{2000};

    std::mutex listenerMutex_;
    std::function<void()> listener_;
};

// $XDG_DATA_HOME/tallowmere/cookies.txt, else ~/.local/share/tallowmere/cookies.txt.
std::string DefaultCookieFilePath();

} // namespace net
