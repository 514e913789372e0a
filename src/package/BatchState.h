#pragma once
// The shared state of one package run: product counters taken atomically, and the package
// rows guarded by the run's one lock.

#include "package/FailureCause.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace package {

struct BatchState {
    explicit BatchState(int productTotal) : productTotal(productTotal) {}

    // Takes the next product: its 1-based number, or 0 when every product has been taken.
    int takeNextProduct() {
        int taken = nextIndex.load();
        while (taken < productTotal && !nextIndex.compare_exchange_weak(taken, taken + 1)) {
        }
        return taken < productTotal ? taken + 1 : 0;
    }

    const int productTotal;
    std::atomic<int> nextIndex{0};
    std::atomic<int> finishedWorkers{0};

    std::mutex lock; // guards the fields below
    int rowCount = 0;
    // Products ended without a row while the run goes; ProductTotal − RowCount at its end.
    int failedCount = 0;
    int productsDone = 0;  // products whose work has ended, with or without a row
    FailureTally failures; // the products ended without a row, by cause
    std::string rowsText;
    std::vector<std::size_t> producedRows; // list rows (0-based) that produced a package row
};

} // namespace package
