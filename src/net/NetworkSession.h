#pragma once
// The network layer's life in a program, the same for every front end. Made first in main,
// before any thread starts: it sets libcurl up and opens the user's cookie file. Its end, the
// last thing main does, lets every thread the engine started end (idle fetch threads and the
// cookie saver are sent away; the others were stopped by their owners), waits for them with a
// bound, saves the cookies and tears libcurl down.
//
// A thread that is still running after the wait may be using libcurl and the engine's statics:
// then libcurl is left set up and the process ends at once with the program's exit status,
// without destroying its statics, so that thread never finds one destroyed.

#include <chrono>
#include <string>

namespace net {

class NetworkSession {
public:
    // How long the end waits for the engine's threads unless told otherwise. Every thread is
    // stopped before the end (its transfers aborted), so a healthy one ends within milliseconds;
    // the bound keeps the end of the program within a second or so whatever happens.
    static constexpr std::chrono::milliseconds kDefaultThreadWait{1000};

    // `cookieFile`: the user's cookie file; empty keeps the cookies in memory only.
    explicit NetworkSession(const std::string& cookieFile,
                            std::chrono::milliseconds threadWait = kDefaultThreadWait);
    // Ends the session (see end) when main left without calling end; the process then goes on.
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // Ends the session and returns `status`, for main to return. When a thread is still running
    // after the wait, the process ends here with `status` instead (standard output and error
    // flushed, statics left alone).
    int end(int status);

    // The outcome of the end, for tests: whether every engine thread had ended in time, and
    // whether the cookies were saved.
    struct Outcome {
        bool threadsEnded = false;
        bool cookiesSaved = false;
    };
    // Ends the session without ending the process: libcurl is torn down only when every thread
    // ended. A second call does nothing and returns what the first one found.
    Outcome finish();

private:
    const std::chrono::milliseconds threadWait_;
    bool finished_ = false;
    Outcome outcome_;
};

} // namespace net
