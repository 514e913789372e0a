/*
 * Keeps the product catalogue in an SQLite file: one fetches row per product fetch, with its SKU
 * and picture rows tied to that row's id and ordered by position. Open decides how the file is
 * used: read-only on request; otherwise checked and upgraded, moved aside and remade when corrupt,
 * reported as busy, or opened read-only when its schema is newer. Only a writable catalogue is
 * meant for insert. Text fields come in as GBK, are stored as UTF-8 and are converted back when
 * read. Each insert batch shares one immediate transaction, so a batch lands whole or not at all.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/SqliteStatement.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"

#include <chrono>
#include <filesystem>
#include <sqlite3.h>

namespace catalogue {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

// Owns the handle while Open decides what to do with it. The destructor closes any handle still
// held, and release hands it to a Catalogue so it is not closed twice; sqlite3_close_v2 accepts
// null.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* release() {
        sqlite3* released = db;
        db = nullptr;
        return released;
    }
};

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

bool IsCorruption(int result) {
    // Extended result codes are on for every connection, so the low byte gives the primary code.
    // For example, SQLITE_BUSY_SNAPSHOT still counts as busy.
    const int primary = result & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusy(int result) {
    const int primary = result & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int OpenConnection(const std::string& path, bool readOnly, const CatalogueOptions& options,
                   Connection& connection) {
    // NOMUTEX leaves the connection without its own locking, so one Catalogue must not be used by
    // two threads at once.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    // sqlite3_open_v2 usually sets a handle even when it fails. That handle stays in the
    // Connection, which closes it, and Open reads its error message.
    const int result = sqlite3_open_v2(path.c_str(), &connection.db, flags, nullptr);
    if (result != SQLITE_OK)
        return result;
    // Steps that meet a lock wait up to busyTimeoutMs before returning busy.
    sqlite3_busy_timeout(connection.db, options.busyTimeoutMs);
    sqlite3_extended_result_codes(connection.db, 1);
    return SQLITE_OK;
}

// Reads every page of the file's structure once: a file that is not a database, or whose pages
// are damaged, fails here rather than in the middle of a run.
int CheckIntegrity(sqlite3* db) {
    // quick_check(1) stops at the first problem and returns one row, either "ok" or the text of
    // the problem.
    SqliteStatement check(db, "PRAGMA quick_check(1)");
    if (!check.ok())
        return check.prepared();
    const int result = check.step();
    if (result != SQLITE_ROW)
        return result;
    return check.text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

// The corrupt file and its WAL side files go beside it under a name with the time.
std::string MoveAside(const std::string& path) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // For example, catalogue.sqlite moved aside at second 1000 becomes
    // catalogue.sqlite.corrupt-1000. Its side files follow as "-wal" and "-shm", so a new file at
    // the old name does not pick up the old log.
    const std::string aside = path + ".corrupt-" + std::to_string(seconds);
    std::error_code error;
    fs::rename(platform::PathOfUtf8(path), platform::PathOfUtf8(aside), error);
    // The side files are moved even when the main rename failed. Only the main rename decides the
    // result.
    for (const char* side : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(platform::PathOfUtf8(path + side), ignored))
            fs::rename(platform::PathOfUtf8(path + side), platform::PathOfUtf8(aside + side),
                       ignored);
    }
    return error ? std::string() : aside;
}

// Sets up a writable connection: WAL, the schema brought up to date. SQLITE_OK, or the error;
// `newer` is set for a file of a newer version, which this connection must not change.
int PrepareForWriting(sqlite3* db, const CatalogueOptions& options, bool& newer) {
    int result = CheckIntegrity(db);
    if (result != SQLITE_OK)
        return result;
    const int version = SchemaVersion(db);
    // A negative version counts as corruption, so Open moves the file aside and starts a new one.
    if (version < 0)
        return SQLITE_CORRUPT;
    if (version > kSchemaVersion) {
        newer = true;
        return SQLITE_OK;
    }
    {
        SqliteStatement wal(db, "PRAGMA journal_mode=WAL");
        if (!wal.ok())
            return wal.prepared();
        // journal_mode answers with a row naming the resulting mode. Any row counts as success,
        // whatever mode it names.
        if ((result = wal.step()) != SQLITE_ROW)
            return result;
    }
    if ((result = Exec(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
        return result;
    if (options.maxPageCount > 0) {
        const std::string limit = "PRAGMA max_page_count=" + std::to_string(options.maxPageCount);
        // The page limit's result is not checked, so failing to set it does not stop the open.
        Exec(db, limit.c_str());
    }
    // A file at the current version needs no transaction. Only an older one goes through
    // ApplySchemaSteps.
    if (version == kSchemaVersion)
        return SQLITE_OK;
    // Another instance may be bringing the file up to date at the same moment: the version is
    // read again inside the transaction.
    if ((result = Exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return result;
    const int current = SchemaVersion(db);
    // If another instance finished the upgrade first, current is no longer below kSchemaVersion
    // and the transaction commits with no change.
    result = current < kSchemaVersion ? ApplySchemaSteps(db, current, kSchemaVersion) : SQLITE_OK;
    if (result != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return result;
    }
    return Exec(db, "COMMIT");
}

std::string ToStored(const std::string& gbk) {
    return text::GbkToUtf8(gbk);
}
std::string FromStored(const std::string& utf8) {
    return text::Utf8ToGbk(utf8);
}

// ReadFetch reads these columns by position, and LastRowReader takes the id from column 0, so
// their order must not change.
constexpr const char* kFetchColumns =
    "id, offer_id, fetched_at, source_operation, status, cause, subject, price, price_ranges,"
    " amount_on_sale, description_digest, package, failure";

CatalogueEntry ReadFetch(const SqliteStatement& row) {
    CatalogueEntry entry;
    entry.offerId = FromStored(row.text(1));
    entry.fetchedAt = row.integer(2);
    entry.sourceOperation = row.text(3);
    entry.status = StatusFromName(row.text(4));
    entry.cause = FromStored(row.text(5));
    entry.subject = FromStored(row.text(6));
    entry.price = row.text(7);
    entry.priceRanges = FromStored(row.text(8));
    entry.amountOnSale = row.text(9);
    entry.descriptionDigest = row.text(10);
    entry.packagePath = FromStored(row.text(11));
    entry.failure = FromStored(row.text(12));
    return entry;
}

} // namespace

CatalogueOpening Catalogue::Open(const std::string& path, const CatalogueOptions& options) {
    CatalogueOpening opening;
    Connection connection;
    // The path stays UTF-8 for the file system. shownPath is its GBK form for the notices.
    const std::string shownPath = text::Utf8ToGbk(path);
    if (options.readOnly) {
        // A read-only opening skips the integrity check, the upgrade and the corruption handling.
        // A file that fails to open, or whose schema version is below 1, gives no catalogue and no
        // notice.
        if (OpenConnection(path, true, options, connection) == SQLITE_OK &&
            SchemaVersion(connection.db) >= 1)
            opening.catalogue.reset(new Catalogue(connection.release()));
        return opening;
    }
    int result = OpenConnection(path, false, options, connection);
    bool newer = false;
    if (result == SQLITE_OK)
        result = PrepareForWriting(connection.db, options, newer);
    if (IsCorruption(result)) {
        // The connection is closed before the rename, so the file is not held open while it moves.
        sqlite3_close_v2(connection.release());
        const std::string aside = MoveAside(path);
        if (aside.empty()) {
            opening.notice = "商品库文件已损坏，也无法移开，本次不记录："_gbk + shownPath + "\r\n";
            return opening;
        }
        opening.notice =
            "商品库文件已损坏，已移到 "_gbk + text::Utf8ToGbk(aside) + "，已新建商品库\r\n"_gbk;
        // There is only one retry. Corruption again on the new file falls through to the general
        // failure notice below.
        result = OpenConnection(path, false, options, connection);
        if (result == SQLITE_OK)
            result = PrepareForWriting(connection.db, options, newer);
    }
    // Busy sets no notice: the caller learns from opening.busy that the file is locked by another
    // connection.
    if (IsBusy(result)) {
        opening.busy = true;
        return opening;
    }
    if (result != SQLITE_OK) {
        opening.notice = "商品库无法打开，本次不记录："_gbk + shownPath + "（"_gbk +
                         (connection.db ? sqlite3_errmsg(connection.db) : sqlite3_errstr(result)) +
                         "）\r\n"_gbk;
        return opening;
    }
    if (newer) {
        // A newer program's file: read, never written, so that program keeps its rows.
        sqlite3_close_v2(connection.release());
        opening.notice =
            "商品库来自更新版本的程序，只读使用，本次不记录："_gbk + shownPath + "\r\n";
        // If the read-only reopen fails, the notice stays and no catalogue is returned.
        if (OpenConnection(path, true, options, connection) == SQLITE_OK)
            opening.catalogue.reset(new Catalogue(connection.release()));
        return opening;
    }
    // This is the only path that marks the catalogue writable.
    opening.writable = true;
    opening.catalogue.reset(new Catalogue(connection.release()));
    return opening;
}

Catalogue::~Catalogue() {
    sqlite3_close_v2(db_);
}

std::string Catalogue::lastError() const {
    return sqlite3_errmsg(db_);
}

Catalogue::Write Catalogue::insert(const std::vector<CatalogueEntry>& entries) {
    // Every failure goes through outcome, which rolls back the open transaction first, so no part
    // of a batch is kept. A full disk or the page limit gives Full, and a lock gives Busy.
    auto outcome = [this](int result) {
        Exec(db_, "ROLLBACK");
        const int primary = result & 0xFF;
        if (primary == SQLITE_FULL)
            return Write::Full;
        return IsBusy(result) ? Write::Busy : Write::Failed;
    };
    int result = Exec(db_, "BEGIN IMMEDIATE");
    if (result != SQLITE_OK)
        return outcome(result);
    SqliteStatement fetch(db_, "INSERT INTO fetches(offer_id, fetched_at, source_operation, "
                               "status, cause, subject, price, price_ranges, amount_on_sale, "
                               "description_digest, package, failure) "
                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    SqliteStatement sku(db_, "INSERT INTO skus(fetch_id, position, spec_id, value, price, stock) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    SqliteStatement picture(
        db_, "INSERT INTO pictures(fetch_id, position, address, digest) VALUES(?1, ?2, ?3, ?4)");
    // When a statement fails to prepare, the code of the first one that failed is reported.
    if (!fetch.ok() || !sku.ok() || !picture.ok())
        return outcome(!fetch.ok() ? fetch.prepared()
                       : !sku.ok() ? sku.prepared()
                                   : picture.prepared());
    for (const CatalogueEntry& entry : entries) {
        // The statements are reused for each entry: reset readies them for another step, and all
        // twelve parameters are bound again each time.
        fetch.reset();
        fetch.bind(1, ToStored(entry.offerId));
        fetch.bind(2, entry.fetchedAt);
        fetch.bind(3, entry.sourceOperation);
        fetch.bind(4, std::string_view(StatusName(entry.status)));
        fetch.bind(5, ToStored(entry.cause));
        fetch.bind(6, ToStored(entry.subject));
        // Prices, amounts, the source operation and digests are stored as given, without GBK
        // conversion, and ReadFetch reads them back the same way.
        fetch.bind(7, entry.price);
        fetch.bind(8, ToStored(entry.priceRanges));
        fetch.bind(9, entry.amountOnSale);
        fetch.bind(10, entry.descriptionDigest);
        fetch.bind(11, ToStored(entry.packagePath));
        fetch.bind(12, ToStored(entry.failure));
        if ((result = fetch.step()) != SQLITE_DONE)
            return outcome(result);
        // The new fetch's rowid becomes the fetch_id of its SKU and picture rows. Position keeps
        // their order, which the reads restore with ORDER BY position.
        const std::int64_t id = sqlite3_last_insert_rowid(db_);
        for (std::size_t i = 0; i < entry.skus.size(); ++i) {
            const SkuFact& fact = entry.skus[i];
            sku.reset();
            sku.bind(1, id);
            sku.bind(2, static_cast<std::int64_t>(i));
            sku.bind(3, ToStored(fact.specId));
            sku.bind(4, ToStored(fact.value));
            sku.bind(5, fact.price);
            sku.bind(6, fact.stock);
            if ((result = sku.step()) != SQLITE_DONE)
                return outcome(result);
        }
        for (std::size_t i = 0; i < entry.pictures.size(); ++i) {
            picture.reset();
            picture.bind(1, id);
            picture.bind(2, static_cast<std::int64_t>(i));
            picture.bind(3, ToStored(entry.pictures[i].address));
            picture.bind(4, entry.pictures[i].digest);
            if ((result = picture.step()) != SQLITE_DONE)
                return outcome(result);
        }
    }
    // A failed COMMIT, a busy one for instance, also goes through outcome and is rolled back.
    result = Exec(db_, "COMMIT");
    return result == SQLITE_OK ? Write::Done : outcome(result);
}

namespace {

// The statements that read a product's latest row, prepared once for many products.
struct LastRowReader {
    explicit LastRowReader(sqlite3* db)
        : row(db, std::string("SELECT ") + kFetchColumns +
                      " FROM fetches WHERE offer_id = ?1 ORDER BY id DESC LIMIT 1"),
          skus(db, "SELECT spec_id, value, price, stock FROM skus WHERE fetch_id = ?1 "
                   "ORDER BY position"),
          pictures(db, "SELECT address, digest FROM pictures WHERE fetch_id = ?1 "
                       "ORDER BY position") {}

    // Nothing when a statement failed to prepare or when the product has no row.
    std::optional<CatalogueEntry> read(const std::string& offerId) {
        if (!row.ok() || !skus.ok() || !pictures.ok())
            return std::nullopt;
        row.reset();
        row.bind(1, ToStored(offerId));
        if (row.step() != SQLITE_ROW)
            return std::nullopt;
        CatalogueEntry entry = ReadFetch(row);
        // The id is read before row.reset() ends the row. Each statement is reset after use, so
        // none keeps its read open.
        const std::int64_t id = row.integer(0);
        row.reset();
        skus.reset();
        skus.bind(1, id);
        while (skus.step() == SQLITE_ROW)
            entry.skus.push_back(
                {FromStored(skus.text(0)), FromStored(skus.text(1)), skus.text(2), skus.text(3)});
        skus.reset();
        pictures.reset();
        pictures.bind(1, id);
        while (pictures.step() == SQLITE_ROW)
            entry.pictures.push_back({FromStored(pictures.text(0)), pictures.text(1)});
        pictures.reset();
        return entry;
    }

    SqliteStatement row;
    SqliteStatement skus;
    SqliteStatement pictures;
};

} // namespace

std::optional<CatalogueEntry> Catalogue::last(const std::string& offerId) {
    // Prepares a new reader on every call; lastOf reuses one reader for many products.
    return LastRowReader(db_).read(offerId);
}

std::map<std::string, CatalogueEntry> Catalogue::lastOf(const std::vector<std::string>& offerIds) {
    std::map<std::string, CatalogueEntry> rows;
    // One read transaction: every row comes from the same moment of the file.
    Exec(db_, "BEGIN");
    {
        LastRowReader reader(db_);
        // Each duplicate id is read only once, and products without rows are left out of the map.
        for (const std::string& id : offerIds)
            if (rows.find(id) == rows.end())
                if (std::optional<CatalogueEntry> entry = reader.read(id))
                    rows.emplace(id, std::move(*entry));
    }
    // The reader's statements are destroyed at the end of the block above, before COMMIT. The
    // results of BEGIN and COMMIT are not checked.
    Exec(db_, "COMMIT");
    return rows;
}

std::vector<PricePoint> Catalogue::priceHistory(const std::string& offerId) {
    std::vector<PricePoint> points;
    // Ordered by id, the order in which the rows were inserted, rather than by fetched_at.
    SqliteStatement rows(
        db_, "SELECT fetched_at, price, status FROM fetches WHERE offer_id = ?1 ORDER BY id");
    if (!rows.ok())
        return points;
    rows.bind(1, ToStored(offerId));
    while (rows.step() == SQLITE_ROW)
        points.push_back({rows.integer(0), rows.text(1), StatusFromName(rows.text(2))});
    return points;
}

long long Catalogue::fetchCount() {
    SqliteStatement count(db_, "SELECT count(*) FROM fetches");
    // Zero also when the statement fails.
    return count.ok() && count.step() == SQLITE_ROW ? count.integer(0) : 0;
}

std::string CatalogueFilePath(const std::string& dataDirectory) {
    // The file sits directly in the data directory.
    return dataDirectory + "/catalogue.sqlite";
}

} // namespace catalogue
