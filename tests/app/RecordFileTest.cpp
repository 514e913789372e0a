// Records of the program's own files: whole records read back byte for byte, a file cut at any
// byte reads as its whole records and a torn tail, damage anywhere else is told apart; the
// locked file that holds a journal or a session.

#include "app/RecordFile.h"
#include "platform/LockedFile.h"
#include "platform/Utf8Path.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using app::RecordScan;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// These records carry what the encoding must keep: an empty field, a NUL byte, a newline, the "||"
// of list files, non-ASCII bytes and a 300-byte field. Records differ in their number of fields.
// The explicit length 12 keeps the NUL and what follows it, which a plain literal would cut.
const std::vector<app::Record> kRecords = {
    {"tallowmere test", "1"},
    {"", std::string("nul\0and\nline", 12), "a||b||c||d"},
    {"\xC4\xA3\xC4\xE2\xB1\xA6\xB1\xB4", std::string(300, 'x')}, // GBK text, a long field
};

// Joins each record's encoding in order, as a file appended one record at a time would hold it.
std::string AllRecords() {
    std::string bytes;
    for (const app::Record& record : kRecords)
        bytes += app::EncodeRecord(record);
    return bytes;
}

} // namespace

TEST(RecordFile, RecordsReadBackAsWritten) {
    const std::string bytes = AllRecords();
    const RecordScan scan = app::ScanRecords(bytes);
    EXPECT_EQ(scan.ending, RecordScan::Ending::Whole);
    EXPECT_EQ(scan.records, kRecords);
    EXPECT_EQ(scan.wholeLength, bytes.size());
    // Empty input reads as whole, with no records.
    EXPECT_EQ(app::ScanRecords("").records.size(), 0u);
    EXPECT_EQ(app::ScanRecords("").ending, RecordScan::Ending::Whole);
}

// A file appended one record at a time and cut anywhere reads as the records before the cut.
TEST(RecordFile, AFileCutAtAnyByteKeepsItsWholeRecords) {
    const std::string bytes = AllRecords();
    // ends[i] is the offset just past record i in AllRecords, a running sum of the encoded sizes.
    std::vector<std::size_t> ends;
    for (const app::Record& record : kRecords)
        ends.push_back((ends.empty() ? 0 : ends.back()) + app::EncodeRecord(record).size());
    // The cut runs from 0 to one byte short of the full file; the uncut file is checked by the
    // previous test.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const RecordScan scan = app::ScanRecords(std::string_view(bytes).substr(0, cut));
        std::size_t whole = 0;
        // Counts the records whose end lies at or before the cut; these are the ones the scan must
        // return.
        while (whole < ends.size() && ends[whole] <= cut)
            ++whole;
        ASSERT_EQ(scan.records.size(), whole) << "cut at " << cut;
        EXPECT_EQ(scan.wholeLength, whole == 0 ? 0 : ends[whole - 1]) << "cut at " << cut;
        // A cut exactly at a record end, 0 included, leaves no partial bytes and so reads as
        // Whole. Any other cut leaves a torn tail.
        const bool atBoundary = cut == scan.wholeLength;
        EXPECT_EQ(scan.ending,
                  atBoundary ? RecordScan::Ending::Whole : RecordScan::Ending::TornTail)
            << "cut at " << cut;
    }
}

TEST(RecordFile, DamageIsToldFromATornTail) {
    const std::string first = app::EncodeRecord(kRecords[0]);
    const std::string middle = app::EncodeRecord(kRecords[1]);
    const std::string last = app::EncodeRecord(kRecords[2]);
    // Flips the lowest bit of the third byte from the end, a payload byte, so the record's framing
    // still parses and only its content changes.
    auto flipped = [](std::string record) {
        record[record.size() - 3] ^= 0x01; // a byte of the payload
        return record;
    };
    struct Case {
        const char* what;
        std::string bytes;
        RecordScan::Ending ending;
        std::size_t records;
    };
    // As the cases expect, damage in the last record, or bytes after the records, reads as
    // TornTail with the records before it kept. Damage followed by more bytes reads as Damaged,
    // with only the records before it.
    const std::vector<Case> cases = {
        {"a changed byte in the last record", first + middle + flipped(last),
         RecordScan::Ending::TornTail, 2},
        {"a changed byte in a record in the middle", first + flipped(middle) + last,
         RecordScan::Ending::Damaged, 1},
        {"zeros after the records (a power cut)", first + std::string(4096, '\0'),
         RecordScan::Ending::TornTail, 1},
        {"a list file", "name||610000000001||9.90||http://x/\r\nname2||2||1||y\r\n",
         RecordScan::Ending::Damaged, 0},
        {"a record line that is no record line", first + "hello world\n" + last,
         RecordScan::Ending::Damaged, 1},
        {"a length longer than the file", "99999 00000000\nabc\n", RecordScan::Ending::TornTail, 0},
    };
    for (const Case& c : cases) {
        const RecordScan scan = app::ScanRecords(c.bytes);
        EXPECT_EQ(scan.ending, c.ending) << c.what;
        EXPECT_EQ(scan.records.size(), c.records) << c.what;
    }
}

// Also in a folder and under a name with Chinese characters and spaces.
TEST(RecordFile, ARefusedFileIsSetAsideUnderANameOfItsOwn) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / platform::PathOfUtf8("店铺 数据"));
    // The second name sits in a subfolder whose name has Chinese characters and a space, turned
    // into a path through platform::PathOfUtf8.
    for (const char* name : {"goods.csv.journal", "店铺 数据/商品 包.csv.journal"}) {
        const std::string path = platform::Utf8OfPath(dir.path()) + "/" + name;
        WriteFileBytes(path, "first");
        // The first copy set aside gets ".damaged". With that name taken, the next gets
        // ".damaged-2", so no earlier copy is overwritten.
        EXPECT_EQ(app::SetFileAside(path, "damaged"), path + ".damaged") << name;
        WriteFileBytes(path, "second");
        EXPECT_EQ(app::SetFileAside(path, "damaged"), path + ".damaged-2") << name;
        EXPECT_FALSE(std::filesystem::exists(platform::PathOfUtf8(path))) << name;
        EXPECT_EQ(ReadFileBytes(path + ".damaged"), "first") << name;
        EXPECT_EQ(ReadFileBytes(path + ".damaged-2"), "second") << name;
    }
    // A file that does not exist gives an empty string.
    EXPECT_EQ(app::SetFileAside(dir.file("missing"), "damaged"), "");
}

TEST(LockedFile, OneHolderAtATimeAndTheFileIsTheUsersAlone) {
    TempDir dir;
    const std::string path = dir.file("session");
    platform::LockedFile first;
#ifdef _WIN32
    ASSERT_EQ(first.open(path), platform::LockedFile::Opening::Locked);
#else
    // With the mask at 0, the mode checked below is exactly the one LockedFile asks for, 0600, not
    // one narrowed by the process's mask.
    const mode_t previousMask = umask(0);
    ASSERT_EQ(first.open(path), platform::LockedFile::Opening::Locked);
    umask(previousMask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    EXPECT_TRUE(first.append("abc"));
    EXPECT_TRUE(first.append("def"));

    platform::LockedFile second;
    // While first holds the lock, the second open gives Busy and leaves second closed.
    EXPECT_EQ(second.open(path), platform::LockedFile::Opening::Busy);
    EXPECT_FALSE(second.isOpen());

    // The lock goes with the holder; the bytes stay.
    first.close();
    ASSERT_EQ(second.open(path), platform::LockedFile::Opening::Locked);
    EXPECT_EQ(second.readAll(), "abcdef");
    // truncate(2) keeps the first two bytes.
    EXPECT_TRUE(second.truncate(2));
    EXPECT_EQ(second.readAll(), "ab");
    second.remove();
    EXPECT_FALSE(std::filesystem::exists(path));

    // A closed LockedFile can be opened again, and a path under a missing folder gives Failed
    // rather than Busy.
    EXPECT_EQ(first.open(dir.file("missing-folder/session")),
              platform::LockedFile::Opening::Failed);
}
