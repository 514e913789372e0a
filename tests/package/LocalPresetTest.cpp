// The preset document a shop owner keeps on this machine: written, pointed at and loaded again
// through the start-up's own path; its entries checked; its folder and file owner-only; a
// failed write that changes nothing.

#include "package/LocalPreset.h"
#include "package/Credentials.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace package;
using namespace text::literals;
using settings::IniFile;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// `length` characters of printable ASCII (" " to "~"), starting at the `start`-th of them.
std::string PrintableRun(std::size_t start, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(0x20 + (start + i) % 95);
    return text;
}

mode_t Mode(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 0777;
}

} // namespace

// Every key of 1 to 16 characters with every secret of 1 to 64, their characters running
// through the whole printable ASCII range (quotes, "&", "<" and spaces at either end included),
// and the longest texts allowed: saved, then loaded through the options file's own settings as
// start-up loads them, each exactly as given.
TEST(LocalPreset, EveryLengthComesBackExactly) {
    TempDir dir;
    const std::string options = dir.file("options/options.ini");
    ApiCredentialList credentials;
    std::size_t start = 0;
    for (std::size_t keyLength = 1; keyLength <= 16; ++keyLength)
        for (std::size_t secretLength = 1; secretLength <= 64; ++secretLength) {
            credentials.push_back(
                {PrintableRun(start, keyLength), PrintableRun(start + 7, secretLength)});
            start += 11;
        }
    credentials.push_back(
        {PrintableRun(3, kMaxCredentialLength), PrintableRun(5, kMaxCredentialLength)});

    ASSERT_TRUE(SaveLocalPreset(options, credentials).done());

    const settings::ServerSettings server = settings::LoadServerSettings(options);
    EXPECT_EQ(server.preset, "file://" + dir.file("options/preset"));
    const PresetLoad load = LoadPreset(server);
    EXPECT_EQ(load.problem, PresetProblem::None);
    ASSERT_EQ(load.credentials.size(), credentials.size());
    for (std::size_t i = 0; i < credentials.size(); ++i) {
        EXPECT_EQ(load.credentials[i].appKey, credentials[i].appKey) << i;
        EXPECT_EQ(load.credentials[i].appSecret, credentials[i].appSecret) << i;
    }
}

// Folders whose names hold what an address reads otherwise ("#" a fragment, "?" a query, "%" an
// escape, a space): the keys still load, and the document is still the local one.
TEST(LocalPreset, AFolderOfAnyNameIsTheOneTheAddressNames) {
    TempDir dir;
    int n = 0;
    for (const std::string folder : {"a#b", "a?b", "100%", "my keys", "a%23b"}) {
        const std::string options = dir.file(folder + "/options/options.ini");
        const std::string secret = "secret-" + std::to_string(++n);
        ASSERT_TRUE(AddAppKey(options, "8800001", secret).done()) << folder;
        const settings::ServerSettings server = settings::LoadServerSettings(options);
        EXPECT_EQ(KindOfPreset(server, options), PresetKind::Local) << folder;
        const PresetLoad load = LoadPreset(server);
        ASSERT_EQ(load.credentials.size(), 1u) << folder << " " << server.preset;
        EXPECT_EQ(load.credentials[0].appSecret, secret);
    }
}

TEST(LocalPreset, TheFolderAndTheDocumentAreTheOwnersAlone) {
    TempDir dir;
    const std::string options = dir.file("options.ini");
    WriteFileBytes(options, "[DL_PIC]\r\ndownload=1\r\n[SERVER]\r\ngateway=127.0.0.1:9\r\n");
    // A folder that exists already with wider permissions is narrowed.
    std::filesystem::create_directory(dir.file("preset"));
    chmod(dir.file("preset").c_str(), 0755);

    const PresetEdit added = AddAppKey(options, "7100231", "c7e5a1f09b3d");
    ASSERT_TRUE(added.done()) << text::GbkToUtf8(added.message);
    EXPECT_EQ(Mode(dir.file("preset")), 0700u);
    EXPECT_EQ(Mode(dir.file("preset/logo.xml")), 0600u);
    // The other settings stay as they were.
    EXPECT_EQ(IniFile::Read(options, "DL_PIC", "download"), "1");
    EXPECT_EQ(IniFile::Read(options, "SERVER", "gateway"), "127.0.0.1:9");
    EXPECT_EQ(IniFile::Read(options, "SERVER", "preset"), "file://" + dir.file("preset"));
    EXPECT_EQ(IniFile::Read(options, "SERVER", "rotation_offset"), "129");
    EXPECT_EQ(KindOfPreset(settings::LoadServerSettings(options), options), PresetKind::Local);

    // A new folder is owner-only from the start.
    TempDir other;
    ASSERT_TRUE(AddAppKey(other.file("a/b/options.ini"), "K", "S").done());
    EXPECT_EQ(Mode(other.file("a/b/preset")), 0700u);
}

TEST(LocalPreset, EntriesAreCheckedBeforeTheyJoin) {
    const ApiCredentialList existing = {{"7100231", "c7e5a1f09b3d"}};
    struct Case {
        std::string key, secret;
        bool accepted;
        std::string wantKey, wantSecret; // when accepted
        std::vector<std::string> notes;  // GBK
        std::string message;             // GBK, when refused
    } cases[] = {
        {"7100299", "s3cret", true, "7100299", "s3cret", {}, ""},
        {"  7100299\t",
         " s3cret \r\n",
         true,
         "7100299",
         "s3cret",
         {"AppKey 前后的空格已去掉。"_gbk, "AppSecret 前后的空格已去掉。"_gbk},
         ""},
        {"　7100299　"_gbk,
         "s3cret",
         true,
         "7100299",
         "s3cret",
         {"AppKey 前后的空格已去掉。"_gbk},
         ""},
        {"a b", "x y", true, "a b", "x y", {}, ""}, // inner spaces are kept
        {"", "s3cret", false, "", "", {}, "AppKey 不能为空。"_gbk},
        {"   ", "s3cret", false, "", "", {}, "AppKey 不能为空。"_gbk},
        {"7100299", " ", false, "", "", {}, "AppSecret 不能为空。"_gbk},
        {"7100231", "other", false, "", "", {}, "AppKey 7100231 已经在列表中了。"_gbk},
        {"71002３1"_gbk,
         "s3cret",
         false,
         "",
         "",
         {},
         "AppKey 只能含英文字母、数字和英文标点，不能有汉字、全角字符或控制字符，请检查后重新输入。"_gbk},
        {"7100299",
         "sec\x01ret",
         false,
         "",
         "",
         {},
         "AppSecret 只能含英文字母、数字和英文标点，不能有汉字、全角字符或控制字符，请检查后重新输入。"_gbk},
        {std::string(129, 'k'),
         "s",
         false,
         "",
         "",
         {},
         "AppKey 超过 128 个字符，请检查是否多粘贴了内容。"_gbk},
    };
    for (const Case& c : cases) {
        const EntryCheck check = CheckNewEntry(c.key, c.secret, existing);
        EXPECT_EQ(check.accepted, c.accepted) << text::GbkToUtf8(c.key);
        EXPECT_EQ(check.message, c.message) << text::GbkToUtf8(c.key);
        EXPECT_EQ(check.notes, c.notes) << text::GbkToUtf8(c.key);
        if (c.accepted) {
            EXPECT_EQ(check.credential.appKey, c.wantKey);
            EXPECT_EQ(check.credential.appSecret, c.wantSecret);
        }
    }
}

// Every change reads the document as it is now, so a hand edit in between is kept; a document
// broken by hand is reported and left alone.
TEST(LocalPreset, ChangesStartFromTheDocumentAsItIsNow) {
    TempDir dir;
    const std::string options = dir.file("options.ini");
    ASSERT_TRUE(AddAppKey(options, "K1", "S1").done());
    const std::string document = LocalPresetDocumentPath(options);
    WriteFileBytes(document, "<p><a appkey=\"K1\" appsecret=\"S1\"/>"
                             "<b appkey=\"ByHand\" appsecret=\"S2\"/></p>");

    PresetEdit edit = AddAppKey(options, "K3", "S3");
    ASSERT_TRUE(edit.done());
    ASSERT_EQ(edit.credentials.size(), 3u);
    EXPECT_EQ(edit.credentials[1].appKey, "ByHand");
    edit = RemoveAppKey(options, " K1 ");
    ASSERT_TRUE(edit.done());
    EXPECT_EQ(ReadLocalPreset(options).credentials.size(), 2u);

    edit = RemoveAppKey(options, "missing");
    EXPECT_EQ(edit.status, PresetEditStatus::BadInput);
    EXPECT_EQ(edit.message, "本机的密钥文档中没有 AppKey missing。"_gbk);

    ASSERT_TRUE(RemoveAppKey(options, "ByHand").done());
    edit = RemoveAppKey(options, "K3", true);
    EXPECT_EQ(edit.status, PresetEditStatus::BadInput) << "the last key stays when asked";
    EXPECT_TRUE(RemoveAppKey(options, "K3").done());
    EXPECT_TRUE(ReadLocalPreset(options).credentials.empty());

    WriteFileBytes(document, "<p><a appkey=\"K1\"");
    const std::string before = ReadFileBytes(document);
    edit = AddAppKey(options, "K4", "S4");
    EXPECT_EQ(edit.status, PresetEditStatus::Unreadable);
    EXPECT_NE(edit.message.find("不是有效的 XML 文档"_gbk), std::string::npos);
    EXPECT_EQ(ReadFileBytes(document), before);
}

// A preset service keeps its settings: nothing of this machine's keys is written.
TEST(LocalPreset, APresetElsewhereIsNeverChanged) {
    TempDir dir;
    const std::string options = dir.file("options.ini");
    const std::string ini =
        "[SERVER]\r\npreset=http://presets.example/shop\r\nrotation_offset=3\r\n";
    WriteFileBytes(options, ini);
    EXPECT_EQ(KindOfPreset(settings::LoadServerSettings(options), options), PresetKind::Other);

    for (const PresetEdit& edit : {AddAppKey(options, "K", "S"), RemoveAppKey(options, "K")}) {
        EXPECT_EQ(edit.status, PresetEditStatus::Unwritable);
        EXPECT_NE(edit.message.find("http://presets.example/shop"), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(options), ini);
    EXPECT_FALSE(std::filesystem::exists(dir.file("preset")));
}

// A place that cannot be written is reported and leaves everything as it was. Root ignores
// permission bits, so the cases that fail for every user come first and always run.
TEST(LocalPreset, AFailedWriteChangesNothing) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> prepare; // gives the options file's path
        const char* message;                                // the start of the message
    };
    const std::vector<Case> cases = {
        {"a file where the preset folder should be",
         [](const TempDir& dir) {
             WriteFileBytes(dir.file("preset"), "a file");
             return dir.file("options.ini");
         },
         "无法建立文件夹 "},
        {"an options file that is a folder",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("options.ini"));
             return dir.file("options.ini");
         },
         "无法写入设置文件 "},
        {"a read-only folder (not for root)",
         [](const TempDir& dir) {
             chmod(dir.path().c_str(), 0500);
             return dir.file("options.ini");
         },
         "无法建立文件夹 "},
    };
    for (const Case& c : cases) {
        if (geteuid() == 0 && std::string_view(c.what).ends_with("(not for root)"))
            continue;
        TempDir dir;
        const std::string options = c.prepare(dir);
        const PresetEdit edit = SaveLocalPreset(options, {{"K", "S"}});
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(edit.status, PresetEditStatus::Unwritable) << c.what;
        EXPECT_EQ(edit.message.rfind(text::Utf8ToGbk(c.message), 0), 0u)
            << c.what << ": " << text::GbkToUtf8(edit.message);
        EXPECT_FALSE(std::filesystem::exists(dir.file("preset/logo.xml"))) << c.what;
        EXPECT_TRUE(IniFile::Read(options, "SERVER", "preset").empty()) << c.what;
    }
}

TEST(LocalPreset, SecretsAreMasked) {
    EXPECT_EQ(MaskSecret("ab"), "********");
    EXPECT_EQ(MaskSecret("c7e5a1f09b3"), "********");
    EXPECT_EQ(MaskSecret("c7e5a1f09b3d"), "********3d");
}

TEST(PresetLoad, SaysWhatFailed) {
    TempDir dir;
    settings::ServerSettings server;
    EXPECT_EQ(PresetProblemText(LoadPreset(server)),
              "还没有设置开放平台应用的密钥（设置文件中没有预定信息的地址）。"_gbk);
    server.preset = "file://" + dir.path().string();
    const std::string address = server.preset + "/logo.xml";
    EXPECT_EQ(PresetProblemText(LoadPreset(server)),
              "读不到预定信息 "_gbk + address + "：地址连不上，或文件不存在、是空的。"_gbk);
    WriteFileBytes(dir.file("logo.xml"), "<html><body>");
    EXPECT_EQ(PresetProblemText(LoadPreset(server)),
              "预定信息 "_gbk + address + " 不是有效的 XML 文档。"_gbk);
    WriteFileBytes(dir.file("logo.xml"), "<presets/>");
    EXPECT_EQ(PresetProblemText(LoadPreset(server)),
              "预定信息 "_gbk + address + " 中没有任何密钥。"_gbk);
}

// What a window or a terminal hands over (UTF-8) is judged before it becomes GBK, where a
// character the document cannot hold would read as an accepted "?".
TEST(LocalPreset, TypedTextsTheDocumentCannotHoldAreRefused) {
    const struct {
        const char* what;
        std::string key;
        std::string secret;
        const char* refusedName; // nullptr: nothing to refuse here
    } cases[] = {
        {"plain keys", "8800001", "c7e5a1f09b3d71", nullptr},
        {"a question mark of its own", "88?01", "s?cret", nullptr},
        {"full-width spaces around (taken away later)",
         "\xE3\x80\x80"
         "8800001",
         "s", nullptr},
        {"Chinese (held, refused later as not ASCII)", "密钥", "s", nullptr},
        {"an emoji in the key", "8800001\xF0\x9F\x98\x80", "s", "AppKey"},
        {"Thai in the secret", "8800001", "\xE0\xB8\x81\xE0\xB8\xB2", "AppSecret"},
        {"a stray byte in the secret", "8800001",
         "abc\xFF"
         "def",
         "AppSecret"},
        {"a cut-off sequence in the key", "8800\xE4\xB8", "s", "AppKey"},
    };
    for (const auto& c : cases) {
        const std::string problem = TypedEntryProblem(c.key, c.secret);
        if (c.refusedName == nullptr) {
            EXPECT_EQ(problem, "") << c.what;
            continue;
        }
        EXPECT_EQ(problem.rfind(c.refusedName, 0), 0u) << c.what;
        EXPECT_NE(problem.find("无法保存的字符"_gbk), std::string::npos) << c.what;
    }
}

// Keys saved while the options file names a preset service are kept beside it: the service
// stays, and the load brings its keys followed by the own ones, or the own ones alone while
// the service brings none.
TEST(LocalPreset, OwnKeysAreKeptBesideAPresetService) {
    TempDir dir;
    const std::string options = dir.file("options/options.ini");
    std::filesystem::create_directories(dir.file("service"));
    WriteFileBytes(dir.file("service/logo.xml"),
                   "<p><a appkey=\"K1\" appsecret=\"S1\"/><a appkey=\"OWN\" appsecret=\"S\"/></p>");
    const std::string ini = "[SERVER]\r\npreset=file://" + dir.file("service") +
                            "\r\nrotation_offset=129\r\nkey_length=1\r\nsecret_length=1\r\n";
    std::filesystem::create_directories(dir.file("options"));
    WriteFileBytes(options, ini);

    ASSERT_TRUE(SaveLocalPreset(options, {{"OWN", "S"}, {"K2", "S2"}}).done());
    EXPECT_EQ(ReadFileBytes(options), ini); // the service stays
    const settings::ServerSettings server = settings::LoadServerSettings(options);
    PresetLoad load = LoadPresetWithOwnKeys(server, options);
    EXPECT_EQ(load.problem, PresetProblem::None);
    ASSERT_EQ(load.credentials.size(), 3u);
    EXPECT_EQ(load.credentials[0].appKey, "K1");
    EXPECT_EQ(load.credentials[1].appKey, "OWN"); // given by the service, not repeated
    EXPECT_EQ(load.credentials[2].appKey, "K2");

    std::filesystem::remove(dir.file("service/logo.xml")); // a passing failure
    load = LoadPresetWithOwnKeys(server, options);
    EXPECT_EQ(load.problem, PresetProblem::NoAnswer);
    ASSERT_EQ(load.credentials.size(), 2u);
    EXPECT_EQ(load.credentials[0].appKey, "OWN");
    EXPECT_TRUE(PresetRetryMayHelp(load));

    // Without a preset, saving makes the local document the preset, as before; nothing to retry.
    TempDir fresh;
    const std::string freshOptions = fresh.file("options.ini");
    settings::ServerSettings none;
    EXPECT_FALSE(PresetRetryMayHelp(LoadPresetWithOwnKeys(none, freshOptions)));
    ASSERT_TRUE(SaveLocalPreset(freshOptions, {{"K", "S"}}).done());
    EXPECT_EQ(KindOfPreset(settings::LoadServerSettings(freshOptions), freshOptions),
              PresetKind::Local);
}
