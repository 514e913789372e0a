#pragma once
// Every thread the engine starts is started here and counted while it runs, so that a program
// that ends can wait for all of them, with a bound, before it tears down what they use (libcurl,
// the cookie file, the statics of the engine).
//
// A thread counts until nothing of it is left to run: its body has returned, what the body
// captured has been released and its thread-local objects have been destroyed. The count itself
// is never destroyed, so a thread that outlives the program's wait still finds it.

#include <chrono>
#include <cstddef>
#include <functional>

namespace app {

// Runs `body` on a new thread of its own, which nothing joins. False, running nothing, when no
// thread could be started.
bool StartEngineThread(std::function<void()> body);

// Threads started by StartEngineThread that have not ended yet.
std::size_t LiveEngineThreads();

// Waits until every such thread has ended, at most `limit`; true when none is left.
bool WaitForEngineThreads(std::chrono::milliseconds limit);

} // namespace app
