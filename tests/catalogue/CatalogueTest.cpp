// The catalogue file: rows round-trip, earlier versions are brought up to date, and the file's
// faults (corrupt, newer, full, held by another instance) end as the user would want.

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueSchema.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace text::literals;
using catalogue::Catalogue;
using catalogue::CatalogueEntry;
using catalogue::FetchStatus;
using testing_support::WriteFileBytes;

namespace {

// Every field is non-empty except the second picture's digest and the second SKU's price. A round
// trip therefore checks each column, empty strings included; at defaults to 100.
CatalogueEntry Entry(const std::string& id, const std::string& price, std::int64_t at = 100) {
    CatalogueEntry entry;
    entry.offerId = id;
    entry.fetchedAt = at;
    entry.subject = "保温杯 "_gbk + id;
    entry.price = price;
    entry.priceRanges = "1:12.50;100:11.00;";
    entry.amountOnSale = "80";
    entry.skus = {{id + "-a", "红色/S"_gbk, "15.00", "120"}, {id + "-b", "蓝色/M"_gbk, "", "0"}};
    entry.pictures = {{"http://p/main-1.jpg", "0123456789abcdef0123456789abcdef"},
                      {"http://p/main-2.png", ""}};
    entry.descriptionDigest = "fedcba9876543210fedcba9876543210";
    entry.packagePath = "/home/店主/goods.csv"_gbk;
    return entry;
}

// A raw connection, as another program (an older or newer one) would hold the file.
struct RawDb {
    // The open result is not checked here; failures show up in the exec or Schema calls the tests
    // make next.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~RawDb() { sqlite3_close(db); }
    // Returns the SQLite result code of running sql, which may hold several statements separated
    // by ";".
    int exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3* db = nullptr;
};

class CatalogueTest : public ::testing::Test {
protected:
    testing_support::TempDir dir_;
    const std::string path_ = dir_.file("catalogue.sqlite");
};

TEST_F(CatalogueTest, EveryFieldOfARowComesBackAndTheLastRowWins) {
    auto opening = Catalogue::Open(path_);
    ASSERT_TRUE(opening.writable) << opening.notice;
    EXPECT_EQ(opening.notice, "");
    // A failed fetch: no price, no SKUs, with failure, cause and source operation set, so those
    // columns are checked too.
    CatalogueEntry failed = Entry("2", "");
    failed.status = FetchStatus::Failed;
    failed.failure = "网络不通"_gbk;
    failed.cause = "连接被拒绝"_gbk;
    failed.sourceOperation = "product.get";
    failed.skus.clear();
    // Three entries in one insert, two of them for id 1 with fetchedAt 100 and 200.
    ASSERT_EQ(
        opening.catalogue->insert({Entry("1", "19.90", 100), Entry("1", "21.00", 200), failed}),
        Catalogue::Write::Done);

    // last("1") must be the row fetched at 200. That row is both the later-fetched and the
    // later-inserted one.
    const auto last = opening.catalogue->last("1");
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, Entry("1", "21.00", 200));
    EXPECT_EQ(opening.catalogue->last("2"), failed);
    EXPECT_FALSE(opening.catalogue->last("3"));
    // Of ids 1, 2, 3, 1, the unknown 3 gives nothing and the repeated 1 is given once, hence 2
    // rows.
    const auto rows = opening.catalogue->lastOf({"1", "2", "3", "1"});
    EXPECT_EQ(rows.size(), 2u);
    // Both rows of id 1 are kept, oldest first: 19.90 at 100, then 21.00 at 200.
    const auto history = opening.catalogue->priceHistory("1");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].price, "19.90");
    EXPECT_EQ(history[1].fetchedAt, 200);

    // The file is in WAL mode, so readers never wait for the writer.
    RawDb raw(path_);
    // Read through a separate raw connection, so the reported mode is the one stored in the file,
    // not a per-connection setting.
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(raw.db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
}

// Every earlier version, with a row of its time, is brought up to the latest and its rows read
// as from offer.get.
TEST_F(CatalogueTest, EveryEarlierVersionIsMigratedWithItsRows) {
    // Each version from 1 to kSchemaVersion - 1 starts from a removed file and is built fresh at
    // that version.
    for (int version = 1; version < catalogue::kSchemaVersion; ++version) {
        SCOPED_TRACE(version);
        std::filesystem::remove(path_);
        {
            RawDb raw(path_);
            // ApplySchemaSteps(db, 0, version) lays down the schema as it stood at that version.
            ASSERT_EQ(catalogue::ApplySchemaSteps(raw.db, 0, version), SQLITE_OK);
            // The insert names only columns that exist in every earlier version, and adds one SKU
            // to the row.
            ASSERT_EQ(raw.exec("INSERT INTO fetches(offer_id, fetched_at, status, subject, price,"
                               " price_ranges, amount_on_sale, description_digest, package)"
                               " VALUES('7', 5, 'listed', 's', '9.50', '', '3', 'd', 'p');"
                               "INSERT INTO skus VALUES(1, 0, '7-a', 'v', '9.50', '3');"),
                      SQLITE_OK);
        }
        auto opening = Catalogue::Open(path_);
        ASSERT_TRUE(opening.writable) << opening.notice;
        const auto row = opening.catalogue->last("7");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->price, "9.50");
        // Rows written before the source was stored read as offer.get, with cause and failure
        // empty.
        EXPECT_EQ(row->sourceOperation, "offer.get");
        EXPECT_EQ(row->cause, "");
        EXPECT_EQ(row->failure, "");
        ASSERT_EQ(row->skus.size(), 1u);
        // After the migration, the file takes new rows and last() returns the newest.
        ASSERT_EQ(opening.catalogue->insert({Entry("7", "10.00")}), Catalogue::Write::Done);
        EXPECT_EQ(opening.catalogue->last("7")->price, "10.00");
        // The catalogue is closed before the raw connection reads the stored version.
        opening.catalogue.reset();
        RawDb raw(path_);
        EXPECT_EQ(catalogue::SchemaVersion(raw.db), catalogue::kSchemaVersion);
    }
}

TEST_F(CatalogueTest, ACorruptFileIsMovedAsideAndANewOneStarted) {
    // 4096 bytes of 'x' are not a database, which triggers the move-aside path.
    WriteFileBytes(path_, std::string(4096, 'x'));
    auto opening = Catalogue::Open(path_);
    ASSERT_TRUE(opening.writable);
    EXPECT_EQ(opening.notice.rfind("商品库文件已损坏，已移到 "_gbk, 0), 0u) << opening.notice;
    EXPECT_EQ(opening.catalogue->insert({Entry("1", "1.00")}), Catalogue::Write::Done);
    int aside = 0;
    // Counts files whose names start with catalogue.sqlite.corrupt-. Exactly one must exist,
    // holding the original bytes unchanged.
    for (const auto& file : std::filesystem::directory_iterator(dir_.path()))
        if (file.path().filename().string().rfind("catalogue.sqlite.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(testing_support::ReadFileBytes(file.path().string()), std::string(4096, 'x'));
        }
    EXPECT_EQ(aside, 1);
    // Opened again, the new file is sound: nothing more is said.
    opening.catalogue.reset();
    EXPECT_EQ(Catalogue::Open(path_).notice, "");
}

TEST_F(CatalogueTest, ANewerProgramsFileIsOnlyRead) {
    {
        RawDb raw(path_);
        ASSERT_EQ(catalogue::ApplySchemaSteps(raw.db, 0, catalogue::kSchemaVersion), SQLITE_OK);
        // An extra column and a version one above the latest stand for a newer program's file.
        ASSERT_EQ(raw.exec("ALTER TABLE fetches ADD COLUMN later TEXT;"
                           "PRAGMA user_version = " +
                           std::to_string(catalogue::kSchemaVersion + 1)),
                  SQLITE_OK);
        // The column list leaves the extra column empty, so the row is readable with the known
        // columns.
        ASSERT_EQ(raw.exec("INSERT INTO fetches(offer_id, fetched_at, status, subject, price,"
                           " price_ranges, amount_on_sale, description_digest, package)"
                           " VALUES('7', 5, 'listed', 's', '9.50', '', '3', 'd', 'p')"),
                  SQLITE_OK);
    }
    auto opening = Catalogue::Open(path_);
    // Not writable, yet a catalogue is returned, so the rows stay readable.
    EXPECT_FALSE(opening.writable);
    EXPECT_EQ(opening.notice.rfind("商品库来自更新版本的程序，只读使用，本次不记录："_gbk, 0), 0u);
    ASSERT_TRUE(opening.catalogue);
    EXPECT_EQ(opening.catalogue->last("7")->price, "9.50");
    // An insert into the read-only catalogue is refused, and the stored version stays one above
    // the latest.
    EXPECT_NE(opening.catalogue->insert({Entry("8", "1.00")}), Catalogue::Write::Done);
    RawDb raw(path_);
    EXPECT_EQ(catalogue::SchemaVersion(raw.db), catalogue::kSchemaVersion + 1);
}

TEST_F(CatalogueTest, AFullFileSaysFullAndKeepsWhatItHad) {
    catalogue::CatalogueOptions options;
    // 12 pages hold the first row but not 400 more.
    options.maxPageCount = 12;
    auto opening = Catalogue::Open(path_, options);
    ASSERT_TRUE(opening.writable);
    ASSERT_EQ(opening.catalogue->insert({Entry("1", "1.00")}), Catalogue::Write::Done);
    std::vector<CatalogueEntry> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(Entry(std::to_string(1000 + i), "2.00"));
    // The batch that does not fit returns Full. fetchCount stays 1, so none of the 400 rows were
    // kept.
    EXPECT_EQ(opening.catalogue->insert(many), Catalogue::Write::Full);
    EXPECT_EQ(opening.catalogue->fetchCount(), 1);
}

TEST_F(CatalogueTest, AFileHeldByAnotherInstanceIsBusyThenWritable) {
    catalogue::CatalogueOptions options;
    // A 50 ms busy timeout keeps the Busy result quick.
    options.busyTimeoutMs = 50;
    auto first = Catalogue::Open(path_, options);
    ASSERT_TRUE(first.writable);
    // The other instance is writing: its transaction holds the write lock.
    RawDb other(path_);
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    // With the other connection's write lock held, the insert returns Busy rather than waiting
    // indefinitely.
    EXPECT_EQ(first.catalogue->insert({Entry("1", "1.00")}), Catalogue::Write::Busy);
    // Readers never wait for it.
    EXPECT_FALSE(first.catalogue->last("1"));
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    // The same insert succeeds after the commit. fetchCount 1 shows the Busy attempt left no row
    // behind.
    EXPECT_EQ(first.catalogue->insert({Entry("1", "1.00")}), Catalogue::Write::Done);
    EXPECT_EQ(first.catalogue->fetchCount(), 1);
}

TEST_F(CatalogueTest, AMissingFileOpenedForReadingGivesNothing) {
    catalogue::CatalogueOptions options;
    // readOnly on a missing file returns no catalogue and creates no file.
    options.readOnly = true;
    EXPECT_FALSE(Catalogue::Open(path_, options).catalogue);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

} // namespace
