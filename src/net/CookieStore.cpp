/*
 * Keeps every cookie in one libcurl share handle that each attached transfer uses, and reads and
 * writes it through a private control handle under controlMutex_. Cookies enter as Netscape lines:
 * setCookie parses a Set-Cookie value against the answer's address, putCookie checks a given
 * cookie, and openFile loads a file. Every change calls changed(), which marks the store dirty and
 * wakes a saver thread. The saver writes one interval's changes into the file under a lock file
 * and takes the file's cookies back in. known_ holds the file's lasting cookies as last read or
 * written, so this store's removals can be told from other programs' additions.
 */
#include "net/CookieStore.h"

#include "app/EngineThreads.h"
#include "app/FileLock.h"
#include "app/FilePlaces.h"
#include "app/FileWrite.h"
#include "net/CurlGlobal.h"
#include "platform/Folders.h"
#include "text/TextOps.h"

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace net {
namespace {

// Marks an HttpOnly cookie at the start of its Netscape line; without this exception such a line
// would read as a comment.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

struct AddressParts {
    std::string host;
    std::string path;
};

// Host and path of "scheme://host[:port]/path?query".
AddressParts PartsOf(std::string_view address) {
    std::size_t scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    std::size_t hostEnd = rest.find_first_of("/?#");
    std::string_view hostPort = rest.substr(0, hostEnd);
    AddressParts parts;
    parts.host = text::ToLowerAscii(hostPort.substr(0, hostPort.find(':')));
    if (hostEnd != std::string_view::npos && rest[hostEnd] == '/') {
        std::string_view path = rest.substr(hostEnd);
        parts.path = std::string(path.substr(0, path.find_first_of("?#")));
    }
    return parts;
}

// Accepts lower-case letters only, and both callers lower the host first; a colon, bracket or
// space refuses it.
bool IsHostName(std::string_view host) {
    if (host.empty())
        return false;
    for (char c : host) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsIpAddress(std::string_view host) {
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// The directory of the address's path, the path a cookie without a path attribute gets.
std::string DefaultPath(std::string_view path) {
    // "/a/b/c" gives "/a/b", "/a" gives "/", and an empty or relative path gives "/".
    if (path.empty() || path.front() != '/')
        return "/";
    std::size_t last = path.rfind('/');
    return last == 0 ? std::string("/") : std::string(path.substr(0, last));
}

bool IsCookieName(std::string_view name) {
    if (name.empty() || name.front() == '#')
        return false;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Tabs fall under 0x20 and are refused, which keeps the name from splitting its Netscape
        // line into extra fields.
        if (byte <= 0x20 || byte == 0x7F || c == ';' || c == ',' || c == '=')
            return false;
    }
    return true;
}

bool IsCookieValue(std::string_view value) {
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        // Tabs and other control bytes are refused, so a value or path cannot add a field to its
        // line; spaces are allowed.
        if (byte < 0x20 || byte == 0x7F || c == ';')
            return false;
    }
    return true;
}

// An HttpOnly domain cookie "id=x" of example.com on "/" that is not secure and has no expiry
// becomes "#HttpOnly_.example.com", TRUE, "/", FALSE, "0", "id", "x", joined by tabs.
std::string NetscapeLine(const StoredCookie& cookie) {
    std::string line;
    if (cookie.httpOnly)
        line += kHttpOnlyPrefix;
    if (cookie.includeSubdomains)
        line += '.';
    line.append(cookie.domain).append("\t");
    line.append(cookie.includeSubdomains ? "TRUE" : "FALSE").append("\t");
    line.append(cookie.path).append("\t");
    line.append(cookie.secure ? "TRUE" : "FALSE").append("\t");
    line.append(std::to_string(cookie.expires)).append("\t");
    line.append(cookie.name).append("\t").append(cookie.value);
    return line;
}

// Splits on every tab, and a line of exactly six fields gets an empty value. The leading dot is
// dropped, so the subdomain flag comes from the second field alone.
bool ParseNetscapeLine(std::string_view line, StoredCookie& cookie) {
    cookie = StoredCookie();
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        cookie.httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    }
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() < 6)
        return false;
    std::string_view domain = fields[0];
    if (!domain.empty() && domain.front() == '.')
        domain.remove_prefix(1);
    cookie.domain = std::string(domain);
    cookie.includeSubdomains = fields[1] == "TRUE";
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    cookie.expires = text::ReadNumber(fields[4]);
    cookie.name = std::string(fields[5]);
    cookie.value = fields.size() > 6 ? std::string(fields[6]) : std::string();
    return true;
}

// Reads "value; attribute=x; ..." as the cookie the answer from `parts` set. False when the
// cookie must not be filed.
bool ReadCookieData(const AddressParts& parts, std::string_view data, StoredCookie& cookie) {
    // The value is everything before the first semicolon, with spaces trimmed. The cookie starts
    // host-only, for the answer's host and the directory of its path.
    std::size_t semicolon = data.find(';');
    cookie.value = text::TrimSpaces(data.substr(0, semicolon));
    if (!IsCookieValue(cookie.value))
        return false;
    cookie.domain = parts.host;
    cookie.path = DefaultPath(parts.path);
    bool maxAgeSeen = false;
    while (semicolon != std::string_view::npos) {
        data.remove_prefix(semicolon + 1);
        semicolon = data.find(';');
        std::string_view attribute = data.substr(0, semicolon);
        std::size_t equals = attribute.find('=');
        std::string key = text::ToLowerAscii(text::TrimSpaces(attribute.substr(0, equals)));
        std::string value = equals == std::string_view::npos
                                ? std::string()
                                : text::TrimSpaces(attribute.substr(equals + 1));
        // A Domain equal to the host extends the cookie to subdomains unless the host is numeric.
        // Any other Domain must be a dot-bounded suffix of the host, hold a dot itself, and come
        // from a host that is not numeric, or the whole cookie is refused. From
        // "a.shop.example.com", "example.com" passes, while "com" and "other.com" fail.
        if (key == "domain" && !value.empty()) {
            std::string domain = text::ToLowerAscii(value);
            if (domain.front() == '.')
                domain.erase(0, 1);
            if (domain == parts.host) {
                cookie.includeSubdomains = !IsIpAddress(domain);
            } else {
                bool inside = parts.host.size() > domain.size() &&
                              parts.host.compare(parts.host.size() - domain.size(), domain.size(),
                                                 domain) == 0 &&
                              parts.host[parts.host.size() - domain.size() - 1] == '.';
                if (!inside || domain.find('.') == std::string::npos || IsIpAddress(parts.host))
                    return false;
                cookie.domain = domain;
                cookie.includeSubdomains = true;
            }
        } else if (key == "path" && !value.empty() && value.front() == '/') {
            // A path not starting with '/' is ignored and the default path stays.
            cookie.path = value;
        } else if (key == "max-age" && !value.empty() &&
                   value.find_first_not_of("-0123456789") == std::string::npos) {
            // A Max-Age of zero or less gives expiry 1, a moment long past, which removes the
            // cookie. Max-Age wins over Expires in either order: it overwrites an earlier Expires
            // and blocks a later one.
            long long seconds = text::ReadNumber(value);
            cookie.expires = seconds <= 0 ? 1 : Now() + seconds;
            maxAgeSeen = true;
        } else if (key == "expires" && !maxAgeSeen) {
            // curl_getdate returns -1 for a date it cannot read, leaving expires as it was; a date
            // at or before the epoch becomes 1.
            time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1)
                cookie.expires = when <= 0 ? 1 : static_cast<long long>(when);
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        }
    }
    // Checked last because a Path attribute may have replaced the default.
    return IsCookieValue(cookie.path);
}

// Creates the missing folders of `file`'s parent, each readable by the user alone.
void CreateParentFolders(const std::string& file) {
    // Starts past the first character, so "/home/u/x/c.txt" makes "/home", then "/home/u", then
    // "/home/u/x". The walk stops at the first folder CreatePrivateFolder reports as failed.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        std::string folder = file.substr(0, slash);
        if (!platform::CreatePrivateFolder(folder))
            return;
    }
}

constexpr std::string_view kFileHeader = "# Netscape HTTP Cookie File\n";

// How long a save waits for another program that is saving the same file.
constexpr std::chrono::milliseconds kLockPatience(1000);

// Cookies by identity.
using CookieMap = std::map<std::string, StoredCookie>;

// A cookie's identity, as the cookie engine tells cookies apart.
std::string IdentityOf(const StoredCookie& cookie) {
    // The domain is lowered and the subdomain flag is part of the identity, so a host-only and a
    // domain cookie of one name are two cookies. Value and flags stay out of the identity.
    return text::ToLowerAscii(cookie.domain) + (cookie.includeSubdomains ? "\t+\t" : "\t-\t") +
           cookie.path + "\t" + cookie.name;
}

// Used to tell whether a cookie of one identity changed between two snapshots.
bool SameCookie(const StoredCookie& a, const StoredCookie& b) {
    return IdentityOf(a) == IdentityOf(b) && a.value == b.value && a.expires == b.expires &&
           a.secure == b.secure && a.httpOnly == b.httpOnly;
}

bool IsCommentLine(const std::string& line) {
    // A '#' line is a comment unless it is an HttpOnly cookie line.
    return !line.empty() && line.front() == '#' &&
           line.compare(0, kHttpOnlyPrefix.size(), kHttpOnlyPrefix) != 0;
}

// The cookie lines of a cookie file, line breaks and comments left out.
std::vector<std::string> CookieLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        // Stripped so that a file with CRLF line ends parses the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && !IsCommentLine(line))
            lines.push_back(std::move(line));
    }
    return lines;
}

// The cookies of a cookie file that have not expired at `now`.
CookieMap LastingCookiesOf(const std::string& bytes, long long now) {
    CookieMap cookies;
    for (const std::string& line : CookieLines(bytes)) {
        StoredCookie cookie;
        // Session cookies (expires 0) and expired ones are left out, and a later line of the same
        // identity replaces an earlier one.
        if (ParseNetscapeLine(line, cookie) && cookie.expires > now)
            cookies[IdentityOf(cookie)] = std::move(cookie);
    }
    return cookies;
}

std::string FileContent(const CookieMap& cookies) {
    // Lines come in identity order, so equal cookie sets give equal bytes and an unchanged merge
    // compares equal to the file.
    std::string content(kFileHeader);
    for (const auto& [identity, cookie] : cookies)
        content.append(NetscapeLine(cookie)).append("\n");
    return content;
}

// What a cookie file is to hold after a save: what it holds now (`onDisk`) with the changes the
// store made since it last read or wrote the file (`known` then, `mine` now; lasting cookies
// only). A cookie the store added or changed replaces the file's; one it no longer holds leaves
// the file when the file still holds the very cookie the store knew.
CookieMap MergeCookies(const CookieMap& onDisk, const CookieMap& known, const CookieMap& mine) {
    // Suppose the file held A=1 when last read, another program then wrote A=2 and B, and this
    // store changed nothing. Since mine equals known, the merge keeps A=2 and B. Had this store
    // deleted A while the file still held A=1, A would leave; with A=2 on disk, A stays.
    CookieMap merged = onDisk;
    for (const auto& [identity, cookie] : mine) {
        const auto was = known.find(identity);
        if (was == known.end() || !SameCookie(was->second, cookie))
            merged[identity] = cookie;
    }
    for (const auto& [identity, cookie] : known) {
        const auto there = onDisk.find(identity);
        if (mine.count(identity) == 0 && there != onDisk.end() && SameCookie(there->second, cookie))
            merged.erase(identity);
    }
    return merged;
}

enum class FileState { Missing, Read, Unreadable };

// Reads the whole cookie file; a file readable by others is narrowed to its owner first.
FileState ReadCookieFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    // A directory or other non-regular file counts as unreadable, so it is neither read nor
    // overwritten.
    if (!S_ISREG(info.st_mode))
        return FileState::Unreadable;
    // Any group or other permission bit narrows the file to 0600 before it is read; a failed chmod
    // is ignored.
    if ((info.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0600);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return FileState::Unreadable;
    std::ostringstream content;
    content << file.rdbuf();
    // Only bad() is checked, so an empty file reads as empty content.
    if (file.bad())
        return FileState::Unreadable;
    bytes = content.str();
    return FileState::Read;
}

} // namespace

CookieStore& CookieStore::instance() {
    // Never destroyed: fetch threads abandoned at a time-out may still use it while the
    // process ends.
    static CookieStore* store = new CookieStore();
    return *store;
}

CookieStore::CookieStore() {
    EnsureCurlReady();
    // Only cookie data is shared, and every access to it goes through Lock and Unlock, so
    // transfers on many threads use one cookie set. control_ never transfers: it is the store's
    // own handle for adding, listing and clearing cookies.
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    control_ = curl_easy_init();
    attach(control_);
}

CookieStore::~CookieStore() {
    stopSaver();
    curl_easy_cleanup(control_);
    curl_share_cleanup(share_);
}

void CookieStore::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // One mutex for each kind of lock data, indexed by its curl_lock_data value. The access kind
    // is ignored, so two shared reads also exclude each other.
    static_cast<CookieStore*>(self)->shareLocks_[static_cast<std::size_t>(data)].lock();
}

void CookieStore::Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->shareLocks_[static_cast<std::size_t>(data)].unlock();
}

void CookieStore::attach(CURL* easy) {
    // A transfer must be attached before it runs to see and set the store's cookies.
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    // An empty file name switches the cookie engine on without reading any file.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

bool CookieStore::openFile(const std::string& path) {
    {
        // Held across the switch so no save can run between writing the earlier file and reading
        // the new one. If the new file is unreadable, the store stays on the earlier path and
        // returns false; a missing file reads as empty.
        std::lock_guard<std::mutex> fileGuard(fileMutex_);
        // Changes not saved yet belong to the file that was open so far.
        const std::string earlier = filePath();
        if (!earlier.empty() && earlier != path)
            mergeInto(earlier);
        std::string bytes;
        if (!path.empty() && ReadCookieFile(path, bytes) == FileState::Unreadable)
            return false;
        {
            std::lock_guard<std::mutex> guard(controlMutex_);
            // The file's cookies are added over those already held, with nothing cleared first, so
            // for a shared identity the file's version wins.
            for (const std::string& line : CookieLines(bytes))
                curl_easy_setopt(control_, CURLOPT_COOKIELIST, line.c_str());
            path_ = path;
        }
        // Cookies the store held before are changes of its own: the next save writes them.
        known_ = LastingCookiesOf(bytes, Now());
    }
    // An empty path leaves the store without a file: mergeInto then writes nothing and reports
    // success.
    if (!path.empty())
        startSaver();
    changed();
    return true;
}

std::string CookieStore::filePath() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    return path_;
}

void CookieStore::addLine(const std::string& line) {
    {
        std::lock_guard<std::mutex> guard(controlMutex_);
        // libcurl files the line as it files a received cookie, replacing any cookie of the same
        // identity.
        curl_easy_setopt(control_, CURLOPT_COOKIELIST, line.c_str());
    }
    changed();
}

bool CookieStore::setCookie(std::string_view address, std::string_view name,
                            std::string_view data) {
    // The name is trimmed and checked, then the data is parsed against the address. Any refusal
    // leaves the store unchanged.
    AddressParts parts = PartsOf(address);
    StoredCookie cookie;
    cookie.name = text::TrimSpaces(name);
    if (!IsHostName(parts.host) || !IsCookieName(cookie.name) ||
        !ReadCookieData(parts, data, cookie))
        return false;
    addLine(NetscapeLine(cookie));
    return true;
}

bool CookieStore::putCookie(const StoredCookie& cookie) {
    // Unlike setCookie, the domain is taken as given, with only its characters checked. Expiry 0
    // makes a session cookie, and a negative expiry is refused.
    StoredCookie filed = cookie;
    filed.domain = text::ToLowerAscii(filed.domain);
    if (!IsHostName(filed.domain) || !IsCookieName(filed.name) || !IsCookieValue(filed.value) ||
        filed.path.empty() || filed.path.front() != '/' || !IsCookieValue(filed.path) ||
        filed.expires < 0)
        return false;
    addLine(NetscapeLine(filed));
    return true;
}

std::vector<StoredCookie> CookieStore::list() const {
    std::lock_guard<std::mutex> guard(controlMutex_);
    return listLocked();
}

std::vector<StoredCookie> CookieStore::listLocked() const {
    std::vector<StoredCookie> cookies;
    curl_slist* lines = nullptr;
    // A failed listing yields an empty list.
    if (curl_easy_getinfo(control_, CURLINFO_COOKIELIST, &lines) != CURLE_OK)
        return cookies;
    long long now = Now();
    for (curl_slist* line = lines; line != nullptr; line = line->next) {
        StoredCookie cookie;
        // Session cookies (expires 0) are listed along with unexpired lasting ones.
        if (ParseNetscapeLine(line->data, cookie) && (cookie.expires == 0 || cookie.expires > now))
            cookies.push_back(std::move(cookie));
    }
    curl_slist_free_all(lines);
    return cookies;
}

void CookieStore::clear() {
    {
        std::lock_guard<std::mutex> guard(controlMutex_);
        // "ALL" empties the engine. The next save then removes from the file every cookie the file
        // still holds unchanged.
        curl_easy_setopt(control_, CURLOPT_COOKIELIST, "ALL");
    }
    changed();
}

bool CookieStore::save() {
    {
        std::lock_guard<std::mutex> guard(saveMutex_);
        // Cleared before writing, so the saver does not repeat the same changes right after; a
        // change during the write sets it again.
        dirty_ = false;
    }
    return writeFile();
}

void CookieStore::setSaveInterval(std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> guard(saveMutex_);
    saveInterval_ = interval;
    // Wakes the saver so that a wait already under way rereads the interval.
    saveWake_.notify_all();
}

void CookieStore::setChangeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> guard(listenerMutex_);
    listener_ = std::move(listener);
}

void CookieStore::receivedCookies() {
    changed();
}

void CookieStore::changed() {
    {
        std::lock_guard<std::mutex> guard(saveMutex_);
        // dirty_ is set only while a saver runs; without one, changes reach the file only through
        // save() or a file switch.
        if (saverRunning_) {
            dirty_ = true;
            saveWake_.notify_all();
        }
    }
    notifyListener();
}

void CookieStore::notifyListener() {
    ++changeCount_;
    // The listener is called under listenerMutex_ on the thread that made the change, so calling
    // setChangeListener from inside it would block.
    std::lock_guard<std::mutex> guard(listenerMutex_);
    if (listener_)
        listener_();
}

void CookieStore::startSaver() {
    std::lock_guard<std::mutex> guard(saveMutex_);
    if (saverRunning_)
        return;
    // Set before the thread starts, so a second caller returns early; it is reset when no thread
    // could be started.
    saverRunning_ = true;
    saverStopping_ = false;
    if (!app::StartEngineThread([this] { saverLoop(); }))
        saverRunning_ = false;
}

void CookieStore::stopSaver() {
    std::unique_lock<std::mutex> lock(saveMutex_);
    saverStopping_ = true;
    saveWake_.notify_all();
    // Waits until saverLoop has left and cleared saverRunning_; it returns at once when no saver
    // runs.
    saverEnded_.wait(lock, [this] { return !saverRunning_; });
}

void CookieStore::saverLoop() {
    std::unique_lock<std::mutex> lock(saveMutex_);
    while (!saverStopping_) {
        // Say the interval is 5 s: a change at t=0 wakes the loop, changes up to t=5 join it, and
        // one write follows.
        saveWake_.wait(lock, [this] { return dirty_ || saverStopping_; });
        // The changes of one interval are written together; a save() meanwhile takes them.
        // The interval is read anew at every wake, so a shorter one set meanwhile counts.
        const auto since = std::chrono::steady_clock::now();
        while (dirty_ && !saverStopping_ &&
               std::chrono::steady_clock::now() < since + saveInterval_)
            saveWake_.wait_until(lock, since + saveInterval_);
        if (!dirty_ || saverStopping_)
            continue;
        dirty_ = false;
        // The lock is released during the write so changes and save() are not held up; writeFile
        // takes fileMutex_ on its own.
        lock.unlock();
        const bool saved = writeFile();
        lock.lock();
        // A save that failed (the file locked too long, a full disk) is tried again after the
        // next interval.
        if (!saved)
            dirty_ = true;
    }
    // Lets stopSaver return.
    saverRunning_ = false;
    saverEnded_.notify_all();
}

bool CookieStore::writeFile() {
    std::lock_guard<std::mutex> fileGuard(fileMutex_);
    // fileMutex_ is taken before the path is read, so openFile cannot switch files in the middle
    // of a write.
    return mergeInto(filePath());
}

bool CookieStore::mergeInto(const std::string& path) {
    if (path.empty())
        return true;
    CreateParentFolders(path);
    // Programs saving the same file take turns.
    const app::FileLock lock(path + ".lock", kLockPatience);
    // When another program holds the lock beyond kLockPatience, the save fails and the saver tries
    // again later.
    if (!lock.held())
        return false;
    std::string bytes;
    const FileState state = ReadCookieFile(path, bytes);
    // An unreadable file is never overwritten; a missing one merges as empty.
    if (state == FileState::Unreadable)
        return false;
    const long long now = Now();
    CookieMap mine;
    // list() takes controlMutex_ while fileMutex_ is held, the same order openFile uses. Session
    // cookies stay out of the file.
    for (StoredCookie& cookie : list()) {
        if (cookie.expires > now)
            mine[IdentityOf(cookie)] = std::move(cookie);
    }
    const CookieMap merged = MergeCookies(LastingCookiesOf(bytes, now), known_, mine);
    const std::string content = FileContent(merged);
    // A missing file is not created just to hold the header, and content equal to the file's bytes
    // is not rewritten.
    const bool nothingToKeep = state == FileState::Missing && merged.empty();
    if (content != bytes && !nothingToKeep &&
        !app::WriteFileAtomically(path, content, app::FileAccess::OwnerOnly))
        return false;
    // Becomes what the file holds now, the base of the next merge.
    known_ = merged;
    takeIn(merged, mine, now);
    return true;
}

void CookieStore::takeIn(const CookieMap& merged, const CookieMap& mine, long long now) {
    // Brings the merge back into the engine: cookies the file added or changed are set, and
    // cookies the merge dropped are expired, but only where the engine still holds what `mine`
    // captured.
    bool changedHere = false;
    {
        // Listed again under the lock: a cookie that changed here since `mine` was taken is
        // left alone.
        std::lock_guard<std::mutex> guard(controlMutex_);
        CookieMap held;
        for (StoredCookie& cookie : listLocked()) {
            if (cookie.expires == 0 || cookie.expires > now)
                held[IdentityOf(cookie)] = std::move(cookie);
        }
        const auto unchanged = [&](const std::string& identity) {
            const auto was = mine.find(identity);
            const auto is = held.find(identity);
            // For an identity absent from `mine`, unchanged means still absent; otherwise it means
            // still held and the same.
            return was == mine.end() ? is == held.end()
                                     : is != held.end() && SameCookie(was->second, is->second);
        };
        for (const auto& [identity, cookie] : merged) {
            const auto was = mine.find(identity);
            // A cookie the file holds exactly as this store does needs no update.
            if (was != mine.end() && SameCookie(was->second, cookie))
                continue;
            const auto is = held.find(identity);
            if (is != held.end() && is->second.expires == 0) {
                // A session cookie held here stays, and the file's cookie is not one this
                // store holds: its absence here is no removal.
                known_.erase(identity);
                continue;
            }
            if (!unchanged(identity))
                continue;
            curl_easy_setopt(control_, CURLOPT_COOKIELIST, NetscapeLine(cookie).c_str());
            changedHere = true;
        }
        // Cookies this store held that the merge dropped, because another program removed them,
        // are removed here too.
        for (const auto& [identity, cookie] : mine) {
            if (merged.count(identity) != 0 || !unchanged(identity))
                continue;
            StoredCookie removed = cookie;
            removed.expires = 1; // an expiry in the past removes it
            curl_easy_setopt(control_, CURLOPT_COOKIELIST, NetscapeLine(removed).c_str());
            changedHere = true;
        }
    }
    if (changedHere)
        notifyListener();
}

std::string DefaultCookieFilePath() {
    // Read anew on each call from the app's current file places.
    return app::CurrentFilePlaces().cookieFilePath;
}

} // namespace net
