#pragma once
// One connection to the catalogue file: a SQLite database in WAL mode, so that readers (a
// re-check, the price history) never wait for the writer and a second instance of the program
// can use the same file at the same time.
//
// Opening for writing brings an earlier version up to date, moves a corrupt file aside and
// starts a new one, and opens a file of a newer version of the program read-only. Every open
// that did something the user should know of gives a notice (GBK, ending in "\r\n").

#include "catalogue/CatalogueEntry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace catalogue {

struct CatalogueOptions {
    bool readOnly = false;
    // How long a write waits for another instance that holds the file.
    int busyTimeoutMs = 2000;
    // Most pages the file may grow to; 0: no limit but the disk's.
    long long maxPageCount = 0;
};

class Catalogue;

struct CatalogueOpening {
    std::unique_ptr<Catalogue> catalogue; // none when the file could not be opened at all
    bool writable = false;
    bool busy = false;  // another instance held the file too long: try again later
    std::string notice; // what the user should know (GBK); empty when nothing
};

// A product's price at one fetch, for its price history.
struct PricePoint {
    std::int64_t fetchedAt = 0;
    std::string price;
    FetchStatus status = FetchStatus::Listed;
};

class Catalogue {
public:
    static CatalogueOpening Open(const std::string& path, const CatalogueOptions& options = {});
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    enum class Write { Done, Busy, Full, Failed };
    // Records the entries in one transaction: all or none.
    Write insert(const std::vector<CatalogueEntry>& entries);
    // SQLite's last error text (ASCII).
    std::string lastError() const;

    // The product's latest row.
    std::optional<CatalogueEntry> last(const std::string& offerId);
    // The latest row of each product that has one.
    std::map<std::string, CatalogueEntry> lastOf(const std::vector<std::string>& offerIds);
    // Every fetch of the product, oldest first.
    std::vector<PricePoint> priceHistory(const std::string& offerId);
    // Rows recorded, all products.
    long long fetchCount();

private:
    explicit Catalogue(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

// Where the catalogue file lives: catalogue.sqlite in the program's data folder.
std::string CatalogueFilePath(const std::string& dataDirectory);

} // namespace catalogue
