#include "net/NetworkSession.h"

#include "app/EngineThreads.h"
#include "net/CookieStore.h"
#include "net/CurlGlobal.h"
#include "net/FetchThreads.h"

#include <cstdio>
#include <cstdlib>

namespace net {

NetworkSession::NetworkSession(const std::string& cookieFile, std::chrono::milliseconds threadWait)
    : threadWait_(threadWait) {
    EnsureCurlReady();
    // The user's cookies (a marketplace login, say) reach every request of the program.
    CookieStore::instance().openFile(cookieFile);
}

NetworkSession::~NetworkSession() {
    finish();
}

NetworkSession::Outcome NetworkSession::finish() {
    if (finished_)
        return outcome_;
    finished_ = true;
    CookieStore& cookies = CookieStore::instance();
    // Threads that would wait for more work, or for the next batch of changes, end now; the
    // cookies they would have saved are saved below.
    StopIdleFetchThreads();
    cookies.stopSaver();
    outcome_.threadsEnded = app::WaitForEngineThreads(threadWait_);
    // Cookies that arrived until the last thread ended are saved too.
    outcome_.cookiesSaved = cookies.save();
    if (outcome_.threadsEnded)
        ReleaseCurl();
    return outcome_;
}

int NetworkSession::end(int status) {
    if (finish().threadsEnded)
        return status;
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace net
