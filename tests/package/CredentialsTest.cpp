#include "package/Credentials.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace package;
using namespace text::literals;
using testing_support::LoopbackServer;
using testing_support::TempDir;

TEST(RestoreCredential, RotationOfTheStoredTexts) {
    // The expectations follow one rule: the key is the last length-(offset-1) characters followed
    // by the first offset-1, the secret the last length-offset followed by the first offset.
    // Example: "abcdefghij", offset 3, length 7 gives key "fghij"+"ab" and secret "ghij"+"abc";
    // with offset 8 both counts for the tail are zero or less, so key and secret are just the
    // first 7 and 8 characters of "abcdefg".
    struct Case {
        std::string stored;
        int offset, length;
        std::string key, secret;
    } cases[] = {
        // Stored texts of the fixed length: rotations to the left by offset-1 and offset.
        {"abcdefg", 3, 7, "cdefgab", "defgabc"},
        {"abcdefghijkl", 3, 12, "cdefghijklab", "defghijklabc"},
        {"abcdefg", 1, 7, "abcdefg", "bcdefga"},
        // Shorter than the fixed length: some characters appear twice.
        {"abcde", 3, 7, "abcdeab", "bcdeabc"},
        // Longer: characters of the middle are lost.
        {"abcdefghij", 3, 7, "fghijab", "ghijabc"},
        // Counts of zero or less take nothing.
        {"abcdefg", 8, 7, "abcdefg", "abcdefg"},
        {"", 3, 7, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestoreKey(c.stored, c.offset, c.length), c.key) << c.stored << " " << c.offset;
        EXPECT_EQ(RestoreSecret(c.stored, c.offset, c.length), c.secret)
            << c.stored << " " << c.offset;
    }
}

TEST(RestoreCredential, TheReadmeExample) {
    // Stored "6712345" with offset 3 and length 7: the last 5, "12345", then the first 2, "67",
    // give "1234567".
    EXPECT_EQ(RestoreKey("6712345", 3, 7), "1234567");
    EXPECT_EQ(RestoreSecret("jklabcdefghi", 3, 12), "abcdefghijkl");
}

namespace {

// Stored forms of key "K123456" and secret "S12345678901" with offset 3: the real texts
// rotated to the right.
constexpr char kThreeEntries[] = R"(<?xml version="1.0" encoding="utf-8"?>
<logo>
  <!-- one entry per credential -->
  <first appkey="56K1234" appsecret="901S12345678"/>
  <x appsecret="bbbSecretaaaa" appkey="01Key00"></x>
  <entry appkey="56K1234" appsecret="901S12345678">text</entry>
</logo>)";

} // namespace

TEST(ParsePresetDocument, EntriesByPositionWhateverTheirNames) {
    // The root holds three elements named first, x and entry, with attributes in either order,
    // plus an XML comment and text content; all three elements become credentials in document
    // order, so names and attribute order play no part.
    const ApiCredentialList credentials = ParsePresetDocument(kThreeEntries, 3, 7, 12);
    ASSERT_EQ(credentials.size(), 3u);
    EXPECT_EQ(credentials[0].appKey, "K123456");
    EXPECT_EQ(credentials[0].appSecret, "S12345678901");
    EXPECT_EQ(credentials[1].appKey, "Key0001");         // last 5 of the stored text, then first 2
    EXPECT_EQ(credentials[1].appSecret, "ecretaaaabbb"); // last 9, then first 3
    EXPECT_EQ(credentials[2].appKey, "K123456");
}

TEST(ParsePresetDocument, FailuresGiveNoCredential) {
    // Bodies that are not XML, are truncated, or whose root has no element children all parse to
    // an empty list.
    const char* bodies[] = {
        "",
        "not xml at all",
        "<logo></logo>",
        "<logo>text only</logo>",
        "<logo><a appkey=\"56K1234\" appsecret=\"901S12345678\"/>", // truncated
        "<html><body>404 Not Found</body>",
    };
    for (const char* body : bodies)
        EXPECT_TRUE(ParsePresetDocument(body, 3, 7, 12).empty()) << body;
}

TEST(ParsePresetDocument, EntryWithoutAttributesGivesEmptyTexts) {
    // An element lacking an attribute still yields a credential, with that text empty, as the
    // empty stored text case above restores to "".
    const ApiCredentialList credentials =
        ParsePresetDocument("<r><a/><b appkey=\"56K1234\"/></r>", 3, 7, 12);
    ASSERT_EQ(credentials.size(), 2u);
    EXPECT_EQ(credentials[0].appKey, "");
    EXPECT_EQ(credentials[0].appSecret, "");
    EXPECT_EQ(credentials[1].appKey, "K123456");
    EXPECT_EQ(credentials[1].appSecret, "");
}

TEST(LoadCredentials, FromAPresetServiceOverHttp) {
    LoopbackServer preset;
    std::vector<std::string> paths;
    preset.server().Get(R"(/.*)",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            // Every asked path is recorded so the test can check that
                            // LoadCredentials requested logo.xml under the preset path and nothing
                            // else.
                            paths.push_back(request.path);
                            if (request.path == "/preset/logo.xml")
                                response.set_content(kThreeEntries, "text/xml");
                            else
                                response.status = 404;
                        });
    preset.start();

    settings::ServerSettings server;
    server.preset = preset.url("/preset");
    const ApiCredentialList credentials = LoadCredentials(server);
    ASSERT_EQ(credentials.size(), 3u);
    EXPECT_EQ(credentials[1].appKey, "Key0001");
    EXPECT_EQ(paths, std::vector<std::string>{"/preset/logo.xml"});

    // Any path other than "/preset/logo.xml" gets a 404 from this server, and that gives no
    // credentials.
    server.preset = preset.url("/elsewhere");
    EXPECT_TRUE(LoadCredentials(server).empty());
}

TEST(LoadCredentials, FromALocalFileAndTheSettingsLengths) {
    TempDir dir;
    testing_support::WriteFileBytes(dir.file("logo.xml"),
                                    "<r><k appkey=\"cdeab\" appsecret=\"ghijkabcdef\"/></r>");
    settings::ServerSettings server;
    // The preset names a folder and logo.xml is read from inside it, as the missing-file case in
    // the next test confirms.
    server.preset = "file://" + dir.path().string();
    // These settings replace the offset 3 and lengths 7 and 12 that the parser tests pass
    // directly, showing LoadCredentials takes all three from the settings.
    server.rotationOffset = 2;
    server.keyLength = 5;
    server.secretLength = 11;
    const ApiCredentialList credentials = LoadCredentials(server);
    ASSERT_EQ(credentials.size(), 1u);
    EXPECT_EQ(credentials[0].appKey, "deabc");          // last 4, then first 1
    EXPECT_EQ(credentials[0].appSecret, "ijkabcdefgh"); // last 9, then first 2
}

TEST(LoadCredentials, UnreachableOrMissingPresetGivesNone) {
    settings::ServerSettings server;
    // A default ServerSettings has no preset address, which gives no credentials without any
    // fetch.
    EXPECT_TRUE(LoadCredentials(server).empty()); // no preset address configured
    TempDir dir;
    server.preset = "file://" + dir.path().string(); // no logo.xml there
    EXPECT_TRUE(LoadCredentials(server).empty());
}

TEST(PresetLoadFailedMessage, Text) {
    EXPECT_EQ(PresetLoadFailedMessage(), "预定信息 加载失败，请重新启动--"_gbk);
}
