// Where the program keeps its files: portable beside the program or installed in the user's
// folders, the user's folders read from the environment, and folders that cannot be used.

#include "app/FilePlaces.h"
#include "app/ProgramPaths.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using app::DecideFilePlaces;
using app::FilePlaces;
using app::UserFolders;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// The variables the user's folders come from, set for one test and restored afterwards.
class Environment : public testing::Test {
protected:
    const std::vector<std::string> names_ = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                             "XDG_CACHE_HOME"};
    std::map<std::string, std::optional<std::string>> saved_;

    void SetUp() override {
        for (const std::string& name : names_) {
            const char* value = std::getenv(name.c_str());
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name.c_str());
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    static void Set(const std::string& name, const std::string& value) {
        setenv(name.c_str(), value.c_str(), 1);
    }
};

bool RunAsRoot() {
    return geteuid() == 0;
}

UserFolders Someone(const std::string& home) {
    return {home, home + "/.config", home + "/.local/share", home + "/.cache", home + "/Documents"};
}

} // namespace

// The program folder is the same in every case, so each difference in the expected places comes
// from the portable flag or the user's folders.
TEST(FilePlaces, PortableBesideTheProgramInstalledInTheUsersFolders) {
    const UserFolders user = Someone("/home/ann");
    // The expected FilePlaces is given in field order: portable, program folder, options file,
    // data folder, Excel export, package folder, cookie file, and whether a home is known.
    struct Case {
        const char* what;
        bool portable;
        UserFolders user;
        FilePlaces expected;
    } cases[] = {
        {"portable",
         true,
         user,
         {true, "/opt/t", "/opt/t/options/options.ini", "/opt/t/data", "/opt/t/temp.xls", "/opt/t",
          "/home/ann/.local/share/tallowmere/cookies.txt", true}},
        {"installed",
         false,
         user,
         {false, "/opt/t", "/home/ann/.config/tallowmere/options.ini",
          "/home/ann/.local/share/tallowmere", "/home/ann/.cache/tallowmere/temp.xls",
          "/home/ann/Documents/Tallowmere", "/home/ann/.local/share/tallowmere/cookies.txt", true}},
        {"installed, XDG folders elsewhere, no documents folder",
         false,
         {"/home/ann", "/cfg", "/data", "/cache", ""},
         {false, "/opt/t", "/cfg/tallowmere/options.ini", "/data/tallowmere",
          "/cache/tallowmere/temp.xls", "/home/ann/Tallowmere", "/data/tallowmere/cookies.txt",
          true}},
        {"installed, no home folder known",
         false,
         {},
         {false, "/opt/t", "", "", "", "", "", false}},
        {"portable, no home folder known: no cookie file",
         true,
         {},
         {true, "/opt/t", "/opt/t/options/options.ini", "/opt/t/data", "/opt/t/temp.xls", "/opt/t",
          "", true}},
    };
    // In the portable cases every place but the cookie file lies under /opt/t, while the cookie
    // file stays in the user's data folder and is empty when no home is known. With an empty
    // documents folder, the package folder falls back to home/Tallowmere.
    for (const Case& c : cases) {
        // The loop shares one set of assertions, so the trace tags each failure with its case.
        SCOPED_TRACE(c.what);
        const FilePlaces places = DecideFilePlaces("/opt/t", c.portable, c.user);
        EXPECT_EQ(places.portable, c.expected.portable);
        EXPECT_EQ(places.programDirectory, c.expected.programDirectory);
        EXPECT_EQ(places.optionsPath, c.expected.optionsPath);
        EXPECT_EQ(places.dataDirectory, c.expected.dataDirectory);
        EXPECT_EQ(places.excelExportPath, c.expected.excelExportPath);
        EXPECT_EQ(places.packageDirectory, c.expected.packageDirectory);
        EXPECT_EQ(places.cookieFilePath, c.expected.cookieFilePath);
        EXPECT_EQ(places.homeKnown, c.expected.homeKnown);
    }
}

TEST(FilePlaces, TwoUsersOfOneInstalledProgramShareNothing) {
    const FilePlaces ann = DecideFilePlaces("/usr/bin", false, Someone("/home/ann"));
    const FilePlaces bob = DecideFilePlaces("/usr/bin", false, Someone("/home/bob"));
    // rfind(prefix, 0) returns 0 only when the path begins with the prefix, so every per-user path
    // of each result must lie under that user's own home, e.g.
    // "/home/ann/.config/tallowmere/options.ini".
    for (const FilePlaces* places : {&ann, &bob})
        for (const std::string* path :
             {&places->optionsPath, &places->dataDirectory, &places->excelExportPath,
              &places->packageDirectory, &places->cookieFilePath})
            EXPECT_EQ(path->rfind(places == &ann ? "/home/ann/" : "/home/bob/", 0), 0u) << *path;
}

TEST(FilePlaces, ASystemOrReadOnlyProgramFolderIsNeverPortable) {
    TempDir dir;
    EXPECT_TRUE(app::IsPortableDirectory(dir.path().string()));
    // Root may write /usr/bin, and still keeps its files in its own folders.
    EXPECT_FALSE(app::IsPortableDirectory("/usr/bin"));
    EXPECT_FALSE(app::IsPortableDirectory("/usr"));
    std::filesystem::create_directory(dir.file("usr")); // only the system's /usr counts
    // A folder named usr inside the temporary folder is portable: what the decision turns on is
    // the system's own /usr, not the last name of the path.
    EXPECT_TRUE(app::IsPortableDirectory(dir.file("usr")));
    EXPECT_FALSE(app::IsPortableDirectory(dir.file("missing")));
    // Root's effective user id 0 gets past mode bits, so the read-only case is checked only for
    // other users.
    if (!RunAsRoot()) {
        std::filesystem::create_directory(dir.file("read-only"));
        // 0555 gives read and search to all and write to none.
        chmod(dir.file("read-only").c_str(), 0555);
        EXPECT_FALSE(app::IsPortableDirectory(dir.file("read-only")));
        // Write permission goes back so that TempDir can remove the folder at the end.
        chmod(dir.file("read-only").c_str(), 0755);
    }
}

TEST(FilePlaces, AnEmptyProgramFolderProposesNoPackagePath) {
    // An empty program folder gives no path at all, not one relative to the working folder.
    // Otherwise the path is the folder plus "aliT", the number and ".csv", e.g. 10 gives
    // "aliT10.csv".
    EXPECT_EQ(app::DefaultPackagePath("", 10), "");
    EXPECT_EQ(app::DefaultPackagePath("/home/ann/Tallowmere", 10),
              "/home/ann/Tallowmere/aliT10.csv");
}

TEST_F(Environment, UsersFoldersFollowTheXdgVariablesWhenAbsolute) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        UserFolders expected; // documents: no user-dirs.dirs and no Documents folder
    } cases[] = {
        {"home only", {{"HOME", "/h"}}, {"/h", "/h/.config", "/h/.local/share", "/h/.cache", "/h"}},
        {"every variable",
         {{"HOME", "/h"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CACHE_HOME", "/k"}},
         {"/h", "/c", "/d", "/k", "/h"}},
        {"relative and empty values are ignored",
         {{"HOME", "/h/"},
          {"XDG_CONFIG_HOME", "relative/c"},
          {"XDG_DATA_HOME", ""},
          {"XDG_CACHE_HOME", "./k"}},
         {"/h", "/h/.config", "/h/.local/share", "/h/.cache", "/h"}},
    };
    // The third case also expects "/h/" to come back as "/h" with its trailing slash dropped, and
    // relative or empty XDG values to fall back to the default folders under home.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set only adds variables, so each case first clears all four, or a variable from an
        // earlier case would stay set.
        for (const std::string& name : names_)
            unsetenv(name.c_str());
        for (const auto& [name, value] : c.variables)
            Set(name, value);
        const UserFolders user = app::CurrentUserFolders();
        EXPECT_EQ(user.home, c.expected.home);
        EXPECT_EQ(user.configHome, c.expected.configHome);
        EXPECT_EQ(user.dataHome, c.expected.dataHome);
        EXPECT_EQ(user.cacheHome, c.expected.cacheHome);
        EXPECT_EQ(user.documents, c.expected.documents);
    }
    // A relative HOME is ignored too: the user database gives the home folder.
    Set("HOME", "relative/home");
    const UserFolders user = app::CurrentUserFolders();
    // Here the home comes from the machine's user database, so the test only checks that any home
    // given is absolute.
    EXPECT_TRUE(user.home.empty() || user.home.front() == '/') << user.home;
}

TEST_F(Environment, TheDocumentsFolderComesFromUserDirs) {
    TempDir home;
    Set("HOME", home.path().string());
    const std::string h = home.path().string();
    EXPECT_EQ(app::CurrentUserFolders().documents, h); // no Documents folder: the home itself
    std::filesystem::create_directory(home.path() / "Documents");
    EXPECT_EQ(app::CurrentUserFolders().documents, h + "/Documents");

    // SetUp unset XDG_CONFIG_HOME, so user-dirs.dirs is looked for in .config under the temporary
    // home.
    std::filesystem::create_directory(home.path() / ".config");
    const std::string dirs = home.file(".config/user-dirs.dirs");
    const struct {
        const char* line;
        std::string expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/文档\"", h + "/文档"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", h},                // no documents folder of its own
        {"XDG_DOCUMENTS_DIR=\"papers\"", h + "/Documents"}, // relative: ignored
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted", h + "/Documents"},
    };
    // "$HOME" is replaced by the home and a trailing slash is dropped. A relative or unquoted
    // value is ignored, which falls back to the Documents folder made above.
    for (const auto& c : cases) {
        // Each case rewrites the whole file, with a comment line and another folder's line ahead
        // of the documents line, so only the XDG_DOCUMENTS_DIR line decides.
        WriteFileBytes(dirs, std::string("# written by xdg-user-dirs-update\n"
                                         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") +
                                 c.line + "\n");
        EXPECT_EQ(app::CurrentUserFolders().documents, c.expected) << c.line;
    }
}

TEST(FilePlaces, AnInstalledProgramSaysWhenItCannotKeepItsFiles) {
    using namespace text::literals;
    TempDir dir;
    // A home folder that does not exist yet, in a folder the user may write: it can be made.
    const FilePlaces fresh = DecideFilePlaces("/usr/bin", false, Someone(dir.file("new-home")));
    // An empty string means the places can be used.
    EXPECT_EQ(app::FilePlacesProblem(fresh), "");
    // Portable: the program's folder is writable by definition.
    EXPECT_EQ(app::FilePlacesProblem(DecideFilePlaces(dir.path().string(), true, {})), "");

    // An installed program with no home known has nowhere to keep its files. The expected message
    // is written with the _gbk literal, so the comparison is byte for byte in GBK.
    const std::string noHome = app::FilePlacesProblem(DecideFilePlaces("/usr/bin", false, {}));
    EXPECT_EQ(noHome, "找不到当前用户的主文件夹（HOME 未设置），程序的设置和文件无法保存。"_gbk);
}

TEST(FilePlaces, AFolderTheUserCannotWriteIsNamed) {
    using namespace text::literals;
    TempDir dir;
    // GTEST_SKIP ends the test here when it runs as root.
    if (RunAsRoot())
        GTEST_SKIP() << "root may write every folder";
    std::filesystem::create_directory(dir.file("locked"));
    // The folder that would hold the home is made read-only, so neither the home nor any folder
    // beneath it can be created.
    chmod(dir.file("locked").c_str(), 0555);
    const std::string locked = app::FilePlacesProblem(
        DecideFilePlaces("/usr/bin", false, Someone(dir.file("locked/ann"))));
    // Permission goes back before the check, so a failing EXPECT_EQ still leaves a folder TempDir
    // can remove.
    chmod(dir.file("locked").c_str(), 0755);
    // The message names the configuration folder under the would-be home, then "\r\n" and a second
    // line.
    EXPECT_EQ(locked, "无法写入文件夹："_gbk + dir.file("locked/ann/.config/tallowmere") +
                          "\r\n程序的设置和文件无法保存到该处。"_gbk);
}

TEST(FilePlaces, FoldersAreCreatedForTheUserAlone) {
    TempDir dir;
    const std::string folder = dir.file("a/b/c");
    // CreateFolders makes each missing level, and it returns true again when the folder is already
    // there.
    ASSERT_TRUE(app::CreateFolders(folder));
    EXPECT_TRUE(app::CreateFolders(folder)); // there already
    // Every level it made, not only the last, must have mode 0700: read, write and search for the
    // owner alone.
    for (const std::string& made : {dir.file("a"), dir.file("a/b"), folder}) {
        struct stat status {};
        ASSERT_EQ(stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
    }
    WriteFileBytes(dir.file("file"), "x");
    // A regular file where a folder is needed makes CreateFolders fail, and so does an empty path.
    EXPECT_FALSE(app::CreateFolders(dir.file("file/below")));
    EXPECT_FALSE(app::CreateFolders(""));
}
