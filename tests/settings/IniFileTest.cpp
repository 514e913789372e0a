/*
 * Tests IniFile's reading and writing, first on text through ReadFromText and WriteToText, then on
 * real files through Read and Write. Reads look a key up in a section, ignoring the case of
 * section and key names, and cut long values to a byte limit without splitting a two-byte
 * character. Writes change one line in place or add the key or section, and keep every other byte
 * of the text as it was.
 */
#include "settings/IniFile.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using settings::IniFile;
using namespace text::literals;

TEST(IniFile, ReadsLikeProfileStrings) {
    // The text mixes a comment line, a line with no '=', CRLF and LF-only endings, a section name
    // with spaces inside its brackets, a header with no closing bracket and a final line with no
    // newline.
    const std::string ini = "; comment\r\n"
                            "garbage line without equals\r\n"
                            "[DL_PIC]\r\n"
                            "  Download = 真 \r\n"
                            "qcllr=\"http://x.example/?a=1\"\r\n"
                            "fall=\r\n"
                            "fall=2\r\n"
                            "[ save ]\n"
                            "type=4\n"
                            "[broken\r\n"
                            "type=9"_gbk;
    struct Case {
        std::string section, key, expected;
    } cases[] = {
        {"DL_PIC", "download", "真"_gbk}, // key names ignore case, values are trimmed
        {"dl_pic", "DOWNLOAD", "真"_gbk},
        {"DL_PIC", "qcllr", "http://x.example/?a=1"}, // one pair of quotes removed
        {"DL_PIC", "fall", ""},                       // the first key of that name wins
        {"SAVE", "type", "4"},                        // LF-only lines, spaced section name
        {"DL_PIC", "missing", ""},
        {"NOPE", "type", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::ReadFromText(ini, c.section, c.key), c.expected) << c.key;
    // A file that cannot be opened reads like a missing key, as an empty string.
    EXPECT_EQ(IniFile::Read("/nonexistent/options.ini", "SAVE", "type"), "");
}

TEST(IniFile, LongValuesAreCutWithoutSplittingACharacter) {
    const std::string longValue = "a" + std::string(6000, '\0');
    std::string chinese;
    for (int i = 0; i < 6000; ++i)
        chinese += "中"_gbk;
    // Read with the even case, the limit is 10240 bytes. Here byte 10239 opens a two-byte
    // character, so taking it would split that character and the value stops one byte short.
    // Without the leading "a", all 10240 bytes are whole characters.
    const std::string odd = "a" + chinese; // 12001 bytes, characters start at odd offsets
    const std::string read = IniFile::ReadFromText("[S]\nk=" + odd + "\n", "S", "k");
    EXPECT_EQ(read.size(), 10239u);
    EXPECT_EQ(read, odd.substr(0, 10239));
    const std::string even = IniFile::ReadFromText("[S]\nk=" + chinese + "\n", "S", "k");
    EXPECT_EQ(even.size(), IniFile::kMaxValueBytes);
}

TEST(IniFile, WriteChangesOneLineAndKeepsTheRest) {
    // A blank line sits inside DL_PIC, so a new key goes after the section's last key line, before
    // the next header.
    const std::string original = "; 注释\r\n[DL_PIC]\r\ndownload=假\r\n\r\nfall=1\r\n"
                                 "[SAVE]\r\ntype=5\r\n"_gbk;
    struct Case {
        std::string section, key, value, expected;
    } cases[] = {
        {"DL_PIC", "fall", "3",
         "; 注释\r\n[DL_PIC]\r\ndownload=假\r\n\r\nfall=3\r\n[SAVE]\r\ntype=5\r\n"_gbk},
        {"dl_pic", "qcl", "2",
         "; 注释\r\n[DL_PIC]\r\ndownload=假\r\n\r\nfall=1\r\nqcl=2\r\n[SAVE]\r\ntype=5\r\n"_gbk},
        {"SERVER", "gateway", "127.0.0.1:8080",
         "; 注释\r\n[DL_PIC]\r\ndownload=假\r\n\r\nfall=1\r\n[SAVE]\r\ntype=5\r\n"
         "[SERVER]\r\ngateway=127.0.0.1:8080\r\n"_gbk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::WriteToText(original, c.section, c.key, c.value), c.expected);

    // Empty text gets CRLF endings. Text that uses LF only gets LF for the added lines, and a
    // newline is first added after its unterminated last line.
    EXPECT_EQ(IniFile::WriteToText("", "SAVE", "type", "5"), "[SAVE]\r\ntype=5\r\n");
    EXPECT_EQ(IniFile::WriteToText("[SAVE]\ntype=4", "SAVE", "x", "1"), "[SAVE]\ntype=4\nx=1\n");
    EXPECT_EQ(IniFile::WriteToText("[A]\nk=1", "B", "k", "2"), "[A]\nk=1\n[B]\nk=2\n");
}

TEST(IniFile, WriteToFileAndReport) {
    testing_support::TempDir dir;
    const std::string path = dir.file("options.ini");
    ASSERT_TRUE(IniFile::Write(path, "SAVE", "type", "4"));
    ASSERT_TRUE(IniFile::Write(path, "DL_PIC", "download", "真"_gbk));
    EXPECT_EQ(IniFile::Read(path, "SAVE", "type"), "4");
    EXPECT_EQ(testing_support::ReadFileBytes(path),
              "[SAVE]\r\ntype=4\r\n[DL_PIC]\r\ndownload=真\r\n"_gbk);
    // Write does not create a missing folder and reports false.
    EXPECT_FALSE(IniFile::Write(dir.file("missing/options.ini"), "SAVE", "type", "4"));
}
