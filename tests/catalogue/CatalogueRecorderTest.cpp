// The catalogue's writer: products recorded from several threads at once reach the file with
// their digests; the file's faults are said once and never stop the recording's callers.

#include "catalogue/CatalogueRecorder.h"
#include "catalogue/CatalogueSchema.h"
#include "support/TempDir.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>
#include <thread>

using namespace text::literals;
using catalogue::CatalogueEntry;
using catalogue::CatalogueRecorder;
using catalogue::FetchedProduct;

namespace {

// Upper bound for each flush; a flush that does not finish in time fails its ASSERT rather than
// hanging the test.
constexpr auto kWait = std::chrono::seconds(5);

// Collects every message handed to a recorder's Notice sink. The mutex lets the sink be called
// from any thread while the test reads.
class Notices {
public:
    // The returned callable captures this, so the Notices must outlive every recorder holding the
    // sink. In these tests the recorder is a local of the test body and is destroyed before the
    // fixture's notices_.
    CatalogueRecorder::Notice sink() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            said_.push_back(message);
        };
    }
    // Returns a copy taken under the lock, so the comparison works on a snapshot rather than on
    // the live vector.
    std::vector<std::string> said() {
        std::lock_guard lock(mutex_);
        return said_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> said_;
};

class CatalogueRecorderTest : public ::testing::Test {
protected:
    // Each product gets one picture address and a picture file whose bytes are "bytes of <id>",
    // plus a description ending in the id. The tests check digests of exactly these bytes, so the
    // picture content and the id must stay tied.
    FetchedProduct product(const std::string& id) {
        FetchedProduct product;
        product.entry.offerId = id;
        product.entry.price = "19.90";
        product.entry.pictures = {{"http://p/" + id + ".jpg", ""}};
        const std::string picture = dir_.file("pic-" + id + ".tbi");
        testing_support::WriteFileBytes(picture, "bytes of " + id);
        product.pictureFiles = {picture};
        product.description = "描述 "_gbk + id;
        return product;
    }
    // Opens the file afresh through Catalogue::Open and returns -1 when no catalogue comes back,
    // so a failed open cannot be mistaken for an empty file.
    long long rows() {
        auto opening = catalogue::Catalogue::Open(path_);
        return opening.catalogue ? opening.catalogue->fetchCount() : -1;
    }

    testing_support::TempDir dir_;
    // Relies on dir_ being declared, and so initialised, before path_.
    const std::string path_ = dir_.file("catalogue.sqlite");
    Notices notices_;
};

// Five workers record 40 products each, with ids w*100+i: 0–39, 100–139, …, 400–439. That makes
// 200 distinct ids, so 200 rows and 200 observer calls are expected.
TEST_F(CatalogueRecorderTest, ProductsFromManyThreadsAreWrittenWithTheirDigests) {
    auto recorder = CatalogueRecorder::Start(path_, notices_.sink());
    ASSERT_TRUE(recorder);
    std::mutex toldMutex;
    std::vector<CatalogueEntry> told;
    // The observer is called with every recorded entry. It may run off the test thread, so told is
    // guarded by its own mutex.
    recorder->setObserver([&](const CatalogueEntry& entry) {
        std::lock_guard lock(toldMutex);
        told.push_back(entry);
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < 5; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i)
                recorder->record(product(std::to_string(w * 100 + i)));
        });
    for (std::thread& worker : workers)
        worker.join();
    // Every record call has returned after the joins, so this flush waits for all 200 products to
    // reach the file.
    ASSERT_TRUE(recorder->flush(kWait));
    EXPECT_TRUE(recorder->recording());
    // A sound file must give no notice at all.
    EXPECT_EQ(notices_.said(), std::vector<std::string>{});
    {
        std::lock_guard lock(toldMutex);
        EXPECT_EQ(told.size(), 200u);
    }
    auto opening = catalogue::Catalogue::Open(path_);
    EXPECT_EQ(opening.catalogue->fetchCount(), 200);
    // Id 307 is worker 3, product 7. Its picture digest must be the MD5 of the bytes written to
    // its picture file, and its description digest the MD5 of its description.
    const auto row = opening.catalogue->last("307");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->pictures.size(), 1u);
    EXPECT_EQ(row->pictures[0].digest, text::Md5Hex("bytes of 307"));
    EXPECT_EQ(row->descriptionDigest, text::Md5Hex("描述 307"_gbk));
}

TEST_F(CatalogueRecorderTest, AFullDiskIsSaidOnceAndTheProductsAreStillTold) {
    catalogue::CatalogueOptions options;
    // Caps the file at 8 pages, so the first batches of 400-byte subjects overflow it.
    options.maxPageCount = 8;
    auto recorder = CatalogueRecorder::Start(path_, notices_.sink(), options);
    std::atomic<int> told{0};
    recorder->setObserver([&](const CatalogueEntry&) { ++told; });
    for (int batch = 0; batch < 4; ++batch) {
        for (int i = 0; i < 200; ++i) {
            FetchedProduct big = product(std::to_string(batch * 1000 + i));
            big.entry.subject = std::string(400, 'x');
            // The product is moved in, so record takes it by value or by rvalue.
            recorder->record(std::move(big));
        }
        ASSERT_TRUE(recorder->flush(kWait));
    }
    // All 4 × 200 = 800 products reach the observer even after writing has stopped, so callers are
    // never held back by a full file.
    EXPECT_EQ(told, 800);
    // The full-disk notice is given once, although later batches also find the file full.
    EXPECT_EQ(notices_.said(),
              std::vector<std::string>{"磁盘已满，商品库不再记录，本次运行照常进行\r\n"_gbk});
    // After a full file, recording() reports false while the recorder stays usable.
    EXPECT_FALSE(recorder->recording());
}

TEST_F(CatalogueRecorderTest, AFileHeldByAnotherInstanceIsWaitedFor) {
    {
        auto first = catalogue::Catalogue::Open(path_);
        ASSERT_TRUE(first.writable);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock and keeps it until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    catalogue::CatalogueOptions options;
    // A 20 ms busy timeout makes each write attempt give up quickly while the lock is held.
    options.busyTimeoutMs = 20;
    auto recorder = CatalogueRecorder::Start(path_, notices_.sink(), options);
    recorder->record(product("1"));
    // The flush cannot finish while the other connection holds the lock, so it returns false
    // within 300 ms instead of dropping the product.
    EXPECT_FALSE(recorder->flush(std::chrono::milliseconds(300)));
    // Queued while the file is still busy; it must be written together with product 1 once the
    // lock is gone.
    recorder->record(product("2"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(recorder->flush(kWait));
    // Both products arrive after the commit, so a busy file delays rows but loses none.
    EXPECT_EQ(rows(), 2);
    // One busy notice, however many attempts failed while the lock was held.
    EXPECT_EQ(notices_.said(),
              std::vector<std::string>{"商品库正被另一个程序使用，稍后再记录\r\n"_gbk});
}

TEST_F(CatalogueRecorderTest, ACorruptFileIsSaidOnceAndRecordingGoesOn) {
    // 8192 bytes of 0x7f are not a database file, which sends Start down its corrupt-file path.
    testing_support::WriteFileBytes(path_, std::string(8192, '\x7f'));
    auto recorder = CatalogueRecorder::Start(path_, notices_.sink());
    recorder->record(product("1"));
    recorder->record(product("2"));
    ASSERT_TRUE(recorder->flush(kWait));
    recorder->record(product("3"));
    ASSERT_TRUE(recorder->flush(kWait));
    // All three rows land in the file that replaces the corrupt one, across two flushes.
    EXPECT_EQ(rows(), 3);
    ASSERT_EQ(notices_.said().size(), 1u);
    // rfind(prefix, 0) == 0 is a starts-with test; the notice goes on past the prefix with the
    // place the file was moved to.
    EXPECT_EQ(notices_.said()[0].rfind("商品库文件已损坏，已移到 "_gbk, 0), 0u);
}

TEST_F(CatalogueRecorderTest, ANewerFileOrNoFileIsNeverWrittenButEveryProductIsTold) {
    {
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        // Builds the current schema, then sets user_version to 99 to stand for a newer program's
        // file.
        catalogue::ApplySchemaSteps(db, 0, catalogue::kSchemaVersion);
        sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The same checks run against the newer file and against an empty path, which gives no file at
    // all.
    for (const std::string& path : {path_, std::string()}) {
        SCOPED_TRACE(path);
        Notices notices;
        auto recorder = CatalogueRecorder::Start(path, notices.sink());
        std::atomic<int> told{0};
        recorder->setObserver([&](const CatalogueEntry& entry) {
            // Counts only entries whose first picture digest matches that product's picture bytes,
            // so digests are computed even when nothing is written.
            told += entry.pictures[0].digest == text::Md5Hex("bytes of " + entry.offerId);
        });
        for (int i = 0; i < 3; ++i) {
            recorder->record(product(std::to_string(i)));
            ASSERT_TRUE(recorder->flush(kWait));
        }
        EXPECT_EQ(told, 3);
        // An empty path is silent; the newer file gives exactly one notice.
        EXPECT_EQ(notices.said().size(), path.empty() ? 0u : 1u);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    // The version is still 99, so the recorder neither migrated nor wrote the newer file.
    EXPECT_EQ(catalogue::SchemaVersion(db), 99);
    sqlite3_close(db);
}

} // namespace
