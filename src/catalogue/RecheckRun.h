#pragma once
// 复查, the whole of it, for both front ends: every product of a list is fetched again with the
// package run's own workers, kept connections and rules, compared with its last row in the
// catalogue, and what changed is written: the workbook, the list of the changed products and,
// when asked, a package of just those.
//
// RunRecheck() works on the thread that calls it until the re-check is done: the headless
// front end calls it on its main thread, the window on an engine thread of its own. The package
// runs inside it are hosted on that same thread; what the user should see comes through the
// events, from that thread and from the catalogue's writer thread.

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueSettings.h"
#include "catalogue/ProductChange.h"
#include "collect/ProductList.h"
#include "package/RunHost.h"
#include "package/RunSetup.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace catalogue {

struct RecheckRequest {
    // The list as given; rows without an id and repeats of a product are left out.
    std::vector<collect::ProductListRow> rows;
    // The keys, connections, settings and rules of a package run of the same front end. The
    // package path and picture folder of its values are the re-check's own.
    package::RunSetup setup;
    // Where the last rows are read and the fresh fetches recorded.
    CatalogueSettings catalogue;
    std::string reportPath;  // file-system path of the workbook
    std::string changedPath; // file-system path of the changed list; empty: none
    std::string packagePath; // file-system path of the package of the changed; empty: none
};

struct RecheckEvents {
    // Any thread: one complete operation log line (GBK, with its time and "\r\n").
    std::function<void(const std::string& line)> log;
    // The re-check's thread: where the package run inside it stands.
    std::function<void(const package::RunProgress& progress)> progress;
};

enum class RecheckEnd {
    Done,        // compared; see the result for what was written
    NoProducts,  // the list holds no product with an id: nothing was done
    NoRecorder,  // the catalogue's writer could not be started: nothing was done
    Interrupted, // stopped before the comparison: nothing was written
};

struct RecheckResult {
    RecheckEnd end = RecheckEnd::Done;
    std::vector<ProductChange> changes;               // biggest changes first
    std::vector<collect::ProductListRow> changedRows; // the products to package again, list order
    bool reportWritten = false;
    bool changedListWritten = true; // also when none was asked for
    bool packageWritten = true;     // also when none was asked for or nothing changed
    RecheckCounts counts;
};

// Runs the re-check on the calling thread. `stop` may be set from any thread: the fetches end
// at once and nothing is written; set while the package of the changed is made, that package
// is not written.
RecheckResult RunRecheck(const RecheckRequest& request, const RecheckEvents& events,
                         const std::atomic<bool>& stop);

// The product's fetches, oldest first, from the catalogue file `path` opened read-only; none
// when the file cannot be read.
std::vector<PricePoint> ReadPriceHistory(const std::string& path, const std::string& offerId);

} // namespace catalogue
