#pragma once
// The one cookie store of the process. Every request that is allowed cookies sends the stored
// cookies of its host and files the cookies its answers set; the embedded browser mirrors its
// cookies in (setCookie, putCookie) and out (list, after a change listener call). It is safe to
// use from any thread (a libcurl share handle whose locks are held here).
//
// The store lives in memory until openFile names its file; from then on the persistent cookies
// (those with an expiry time) are kept there, readable by the user alone (mode 0600). The file
// is saved in batches: a change marks the store, and a saver thread writes it at most once per
// save interval; save() writes at once, and so does the end of the program. Session cookies are
// never written.

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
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
    static CookieStore& instance();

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

    // Forgets every cookie (and empties the file when one is open).
    void clear();

    // Writes the persistent cookies to the file now; true when there is no file.
    bool save();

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
    CookieStore();
    ~CookieStore() = default;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);
    void addLine(const std::string& line);
    void changed();
    void startSaver();
    void saverLoop();
    bool writeFile();
    bool writeTo(const std::string& path); // fileMutex_ held
    std::string fileContent() const;

    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    CURLSH* share_ = nullptr;
    mutable std::mutex controlMutex_; // guards control_ and path_
    CURL* control_ = nullptr;         // attached to the share; used to add and list cookies
    std::string path_;

    std::mutex fileMutex_; // one file write at a time; taken before controlMutex_
    std::string written_;  // what the file holds, as far as this process wrote it

    std::mutex saveMutex_; // guards the saver's state
    std::condition_variable saveWake_;
    bool dirty_ = false;
    bool saverRunning_ = false;
    std::chrono::milliseconds saveInterval_{2000};

    std::mutex listenerMutex_;
    std::function<void()> listener_;
};

// $XDG_DATA_HOME/tallowmere/cookies.txt, else ~/.local/share/tallowmere/cookies.txt.
std::string DefaultCookieFilePath();

} // namespace net
