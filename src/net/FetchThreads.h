#pragma once
// The threads on which request workers run. Each exchange gets a thread of its own for as long
// as its worker runs: an idle thread left by an earlier exchange when there is one, otherwise a
// new one. A runner never waits for the thread and never ends it; a worker it abandoned keeps
// its thread until it has finished on its own. Idle threads end after a while without work.
//
// Reusing threads keeps the cost of an exchange close to that of its transfer: a new thread per
// request, with its fresh stack and memory arena, cost several times the transfer itself.
//
// The count of workers still running lets a test wait until abandoned workers have finished.
// The threads themselves are engine threads (app/EngineThreads.h): a program that ends first
// sends the idle ones away, then waits for them all.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace net {

class ExchangeFile;

using RequestWorkerProcedure = void (*)(ExchangeFile&);

// Runs `worker` on a thread of its own, which holds its own reference to `file` until the
// worker has returned. False when no thread was free and none could be started.
bool StartFetchThread(std::shared_ptr<ExchangeFile> file, RequestWorkerProcedure worker);

// Runs `body` on a thread of its own that is counted with the request workers until `body` has
// returned and been destroyed (the loop of a connection pool). False when no thread could be
// started.
bool StartNetworkThread(std::function<void()> body);

// Request workers still running, abandoned ones included.
std::size_t LiveFetchThreads();

// Waits until no request worker runs any more, at most `limit`; true when none runs.
bool WaitForFetchThreads(std::chrono::milliseconds limit);

// For a program that ends: idle threads end now, and from now on a thread ends as soon as it
// has no exchange to run instead of waiting for the next one. Exchanges still work.
void StopIdleFetchThreads();

} // namespace net
