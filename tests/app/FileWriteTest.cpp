// The atomic file writer: concurrent writers of one file, stale temporary files, failed writes.

#include "app/FileWrite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FileWrite, TemporaryNamesAreHiddenBesideTheTarget) {
    EXPECT_EQ(app::TemporaryFilePrefix("/a/b/list.txt"), "/a/b/.list.txt.tmp-");
    EXPECT_EQ(app::TemporaryFilePrefix("list.txt"), ".list.txt.tmp-");
    EXPECT_EQ(app::TemporaryFilePrefix("/a/" + std::string(300, 'n')),
              "/a/." + std::string(243, 'n') + ".tmp-"); // the whole name stays within 255 bytes
}

// Two writers save the same file over and over while a reader reads it: the reader always finds
// one whole version, every write succeeds and no temporary file is left.
TEST(FileWrite, ConcurrentWritersNeverTearOrLoseTheFile) {
    TempDir dir;
    const std::string path = dir.file("list.txt");
    const std::string first(200000, 'a');
    const std::string second(300000, 'b');
    ASSERT_TRUE(app::WriteFileAtomically(path, first));

    std::atomic<bool> writing{true};
    std::atomic<int> failedWrites{0};
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 40; ++i)
            if (!app::WriteFileAtomically(path, bytes))
                ++failedWrites;
    };
    std::string torn;
    std::thread reader([&] {
        while (writing && torn.empty()) {
            const std::string read = ReadFileBytes(path);
            if (read != first && read != second)
                torn = read.empty() ? "(empty or missing)" : read.substr(0, 16) + "...";
        }
    });
    std::thread one(writer, first);
    std::thread two(writer, second);
    one.join();
    two.join();
    writing = false;
    reader.join();

    EXPECT_EQ(torn, "");
    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"list.txt"});
}

TEST(FileWrite, StaleTemporaryFilesOfTheTargetGoWithTheNextWrite) {
    TempDir dir;
    const std::string path = dir.file("list.txt");
    const std::string prefix = ".list.txt.tmp-";
    // Left by writers killed before their rename: removed.
    for (const std::string& name : {prefix + "abc123", prefix + "ZZZZZZ"})
        WriteFileBytes(dir.file(name), "stale");
    // Not ours, or not of this target: kept.
    const std::set<std::string> others = {prefix + "abc12",        prefix + "abc1234",
                                          ".other.txt.tmp-abc123", "list.txt.abc123",
                                          "list.txt.tmp-abc123",   prefix + "folder"};
    for (const std::string& name : others)
        if (name.ends_with("folder"))
            std::filesystem::create_directory(dir.file(name));
        else
            WriteFileBytes(dir.file(name), "other");
    // A living writer holds its temporary file until its rename: kept.
    const std::string held = dir.file(prefix + "held01");
    WriteFileBytes(held, "in progress");
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(app::WriteFileAtomically(path, "new"));
    close(fd);

    std::set<std::string> expected = others;
    expected.insert("list.txt");
    expected.insert(prefix + "held01");
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ReadFileBytes(held), "in progress");
}

// Every way a write can fail leaves the old file whole and no temporary file behind.
TEST(FileWrite, AFailedWriteLeavesTheOldFile) {
    struct Case {
        std::string what;
        std::string target; // inside the folder
        std::function<bool(const std::string&)> write;
    };
    const std::string bytes(8192, 'n');
    auto atomically = [&](const std::string& path) {
        return app::WriteFileAtomically(path, bytes);
    };
    const std::vector<Case> cases = {
        {"file size limit", "old.txt",
         [&](const std::string& path) {
             // The write itself fails: the file size limit stops it half-way (as a full disk
             // would), whoever the user is.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             small.rlim_cur = 1024;
             setrlimit(RLIMIT_FSIZE, &small);
             const bool written = atomically(path);
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, SIG_DFL);
             return written;
         }},
        {"folder in the way", "folder", atomically},
        {"path under a regular file", "old.txt/inner.txt", atomically},
        {"missing folder", "missing/old.txt", atomically},
        {"name ends with a slash", "old.txt/", atomically},
        {"writer by name fails", "old.txt",
         [](const std::string& path) {
             return app::ReplaceFileThroughTemporary(path, [](const std::string& temporary) {
                 std::ofstream(temporary) << "half";
                 return false;
             });
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.file("old.txt"), "old bytes");
        std::filesystem::create_directory(dir.file("folder"));
        EXPECT_FALSE(c.write(dir.file(c.target))) << c.what;
        EXPECT_EQ(ReadFileBytes(dir.file("old.txt")), "old bytes") << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder"))) << c.what;
        EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"old.txt", "folder"}))
            << c.what;
    }
}

// A library that opens its output by name may truncate our temporary file or make it anew.
TEST(FileWrite, WriterByNameReplacesTheTarget) {
    TempDir dir;
    const std::string path = dir.file("book.xlsx");
    WriteFileBytes(path, "old");
    EXPECT_TRUE(app::ReplaceFileThroughTemporary(path, [](const std::string& temporary) {
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "truncated";
        return true;
    }));
    EXPECT_EQ(ReadFileBytes(path), "truncated");
    EXPECT_TRUE(app::ReplaceFileThroughTemporary(path, [](const std::string& temporary) {
        std::filesystem::remove(temporary);
        std::ofstream(temporary, std::ios::binary) << "made anew";
        return true;
    }));
    EXPECT_EQ(ReadFileBytes(path), "made anew");
    EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"book.xlsx"});
}
