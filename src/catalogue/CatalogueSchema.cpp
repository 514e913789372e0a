#include "catalogue/CatalogueSchema.h"

#include "catalogue/SqliteStatement.h"

#include <string>

namespace catalogue {
namespace {

// Step N brings a file of version N - 1 to version N.
constexpr const char* kSteps[] = {
    // 1
    "CREATE TABLE fetches("
    " id INTEGER PRIMARY KEY,"
    " offer_id TEXT NOT NULL,"
    " fetched_at INTEGER NOT NULL,"
    " status TEXT NOT NULL,"
    " subject TEXT NOT NULL,"
    " price TEXT NOT NULL,"
    " price_ranges TEXT NOT NULL,"
    " amount_on_sale TEXT NOT NULL,"
    " description_digest TEXT NOT NULL,"
    " package TEXT NOT NULL);"
    "CREATE INDEX fetches_by_offer ON fetches(offer_id);"
    "CREATE TABLE skus("
    " fetch_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " spec_id TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " price TEXT NOT NULL,"
    " stock TEXT NOT NULL,"
    " PRIMARY KEY(fetch_id, position)) WITHOUT ROWID;"
    "CREATE TABLE pictures("
    " fetch_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " address TEXT NOT NULL,"
    " digest TEXT NOT NULL,"
    " PRIMARY KEY(fetch_id, position)) WITHOUT ROWID;",
    // 2
    "ALTER TABLE fetches ADD COLUMN source_operation TEXT NOT NULL DEFAULT 'offer.get';"
    "ALTER TABLE fetches ADD COLUMN cause TEXT NOT NULL DEFAULT '';",
    // 3
    "ALTER TABLE fetches ADD COLUMN failure TEXT NOT NULL DEFAULT '';",
};
// Keeps the step list and kSchemaVersion in step: adding a version without its step fails to
// compile.
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == kSchemaVersion);

} // namespace

int SchemaVersion(sqlite3* db) {
    SqliteStatement version(db, "PRAGMA user_version");
    // A failed prepare or a missing row gives -1, which differs from the 0 of a new file.
    if (!version.ok() || version.step() != SQLITE_ROW)
        return -1;
    return static_cast<int>(version.integer(0));
}

int ApplySchemaSteps(sqlite3* db, int from, int to) {
    // Steps are numbered from 1, hence step - 1. From 1 to 3 runs steps 2 and 3, and from 3 to 3
    // runs none but still sets the version.
    for (int step = from + 1; step <= to && step <= kSchemaVersion; ++step) {
        const int result = sqlite3_exec(db, kSteps[step - 1], nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            return result;
    }
    // The version is a number of ours, never outside input.
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(to);
    // The version is set only after every step has succeeded, because a failing step returns
    // before this line.
    return sqlite3_exec(db, setVersion.c_str(), nullptr, nullptr, nullptr);
}

} // namespace catalogue
