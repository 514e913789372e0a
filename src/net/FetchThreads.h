#pragma once
// The threads on which request workers run. Each is detached as soon as it starts: a runner
// that gives up never waits for it. The count of threads still running lets a program that
// ends, or a test, wait until abandoned workers have finished.

#include <chrono>
#include <cstddef>
#include <memory>

namespace net {

class ExchangeFile;

using RequestWorkerProcedure = void (*)(ExchangeFile&);

// Runs `worker` on a new detached thread that holds its own reference to `file`. False when
// no thread could be started.
bool StartFetchThread(std::shared_ptr<ExchangeFile> file, RequestWorkerProcedure worker);

// Request worker threads still running, abandoned ones included.
std::size_t LiveFetchThreads();

// Waits until no request worker thread runs any more, at most `limit`; true when none runs.
// A program calls this before it tears libcurl down at its end.
bool WaitForFetchThreads(std::chrono::milliseconds limit);

} // namespace net
