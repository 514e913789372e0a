// Writing whole files on Windows: a library opening the held temporary file by name, access lists
// of files for the user alone, a target another program holds open.

#include "app/FileWrite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sddl.h>
#include <vector>
#include <windows.h>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The access list of a file, with its control flags.
struct AccessList {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    std::vector<std::string> trustees; // each entry's SID, as text
    bool inherited = false;            // an entry came from the folder
};

AccessList ReadAccessList(const std::filesystem::path& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    AccessList list;
    if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return list;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &list.control, &revision);
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Header.AceFlags & INHERITED_ACE) != 0)
            list.inherited = true;
        char* text = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<PSID>(&allowed->SidStart), &text)) {
            list.trustees.push_back(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return list;
}

std::string CurrentUserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    char* text = nullptr;
    ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
    std::string sid = text ? text : "";
    LocalFree(text);
    return sid;
}

// A folder outside the user's profile that lets everyone in, as a portable install's may.
std::filesystem::path OpenFolder(const TempDir& dir) {
    const std::filesystem::path folder = dir.path() / "portable";
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    // Everyone and the current user: full control, inherited by files made inside.
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;CO)",
                                                         SDDL_REVISION_1,
                                                         &attributes.lpSecurityDescriptor, nullptr);
    CreateDirectoryW(folder.wstring().c_str(), &attributes);
    LocalFree(attributes.lpSecurityDescriptor);
    return folder;
}

// True when the file system keeps the access lists given to its files, as Windows does. Wine
// (without the patches that store them in extended attributes) keeps only the POSIX mode a list
// comes to and shows a list made from the mode: the owner, the system account and Everyone for
// the bits of others. Debian's Wine 8.0 gives every file a list is set on mode 0775 (an empty
// list too), so there a file for the user alone cannot be told from any other by its list.
bool KeepsAccessLists(const TempDir& dir) {
    const std::filesystem::path probe = dir.path() / "access-list-probe";
    WriteFileBytes(probe.string(), "");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring name = probe.wstring();
    SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
    LocalFree(descriptor);
    const AccessList list = ReadAccessList(probe);
    std::filesystem::remove(probe);
    return list.trustees == std::vector<std::string>{"S-1-1-0"};
}

bool Lists(const AccessList& list, const std::string& sid) {
    return std::find(list.trustees.begin(), list.trustees.end(), sid) != list.trustees.end();
}

// The list of a file for the user alone: the user and nobody else, nothing from the folder, and
// a list that inherits nothing.
void ExpectTheUserAlone(const AccessList& list) {
    const std::string user = CurrentUserSid();
    EXPECT_TRUE(Lists(list, user));
    for (const std::string& trustee : list.trustees)
        EXPECT_EQ(trustee, user);
    EXPECT_FALSE(list.inherited);
    EXPECT_NE(list.control & SE_DACL_PROTECTED, 0) << "inherits from its folder";
}

} // namespace

// The C library's fopen and the C++ streams share reading and writing but not deleting: the held
// temporary file must be open to them by name.
TEST(FileWriteWindows, LibraryOpensTheHeldTemporaryFileByName) {
    TempDir dir;
    const std::string path = dir.file("book.xlsx");
    WriteFileBytes(path, "old");
    EXPECT_TRUE(app::ReplaceFileThroughTemporary(path, [](const std::string& temporary) {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fputs("through fopen", file) >= 0;
        return std::fclose(file) == 0 && written;
    }));
    EXPECT_EQ(ReadFileBytes(path), "through fopen");
    EXPECT_TRUE(app::ReplaceFileThroughTemporary(path, [](const std::string& temporary) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << "through a stream";
        return file.good();
    }));
    EXPECT_EQ(ReadFileBytes(path), "through a stream");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"book.xlsx"});
}

// A file for the user alone gets an access list of its own naming the user alone, also in a folder
// whose inherited entries would let everyone in; a usual file keeps what its folder gives.
TEST(FileWriteWindows, OwnerOnlyFileListsTheUserAloneWhereverItLives) {
    TempDir dir;
    if (!KeepsAccessLists(dir))
        GTEST_SKIP() << "this file system keeps no access lists of its files (Wine keeps the "
                        "POSIX modes they come to)";
    const std::filesystem::path folder = OpenFolder(dir);
    const std::string everyone = "S-1-1-0";
    ASSERT_TRUE(app::WriteFileAtomically((folder / "usual.txt").string(), "usual"));
    const AccessList usual = ReadAccessList(folder / "usual.txt");
    ASSERT_TRUE(Lists(usual, everyone)) << "a usual file here does not let everyone in";

    const std::filesystem::path secrets = folder / "secrets.ini";
    ASSERT_TRUE(app::WriteFileAtomically(secrets.string(), "key=1", app::FileAccess::OwnerOnly));
    ExpectTheUserAlone(ReadAccessList(secrets));
    EXPECT_EQ(ReadFileBytes(secrets.string()), "key=1");

    // Written again, over the old file: still the user's alone.
    ASSERT_TRUE(app::WriteFileAtomically(secrets.string(), "key=2", app::FileAccess::OwnerOnly));
    ExpectTheUserAlone(ReadAccessList(secrets));
}

// Another program holds the target open without sharing deletion (as spreadsheet programs do):
// the replacement is refused, the old file stays whole and no temporary file is left.
TEST(FileWriteWindows, HeldTargetKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("package.csv");
    WriteFileBytes(path, "old bytes");
    const HANDLE held =
        CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(app::WriteFileAtomically(path, "new bytes"));
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(path), "old bytes");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"package.csv"});
    EXPECT_TRUE(app::WriteFileAtomically(path, "new bytes"));
    EXPECT_EQ(ReadFileBytes(path), "new bytes");
}

// A folder whose path is longer than the old 260-character limit.
TEST(FileWriteWindows, PathsLongerThan260Characters) {
    TempDir dir;
    std::filesystem::path folder = dir.path();
    while (folder.wstring().size() < 300)
        folder /= std::string(50, 'f');
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(L"\\\\?\\" + folder.wstring()),
                                        error);
    ASSERT_FALSE(error) << error.message();
    const std::string path = (folder / "list.txt").string();
    ASSERT_GT(path.size(), 260u);
    EXPECT_TRUE(app::WriteFileAtomically(path, "long"));
    std::ifstream file(std::filesystem::path(L"\\\\?\\" + (folder / "list.txt").wstring()),
                       std::ios::binary);
    std::string bytes;
    std::getline(file, bytes);
    EXPECT_EQ(bytes, "long");
}
