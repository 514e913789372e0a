#include "xml/CdataSections.h"

#include <gtest/gtest.h>

#include <set>

using namespace xml;

namespace {

bool IsMarker(const std::string& marker, std::size_t letters) {
    if (marker.size() != letters + 1 || marker[0] != '@')
        return false;
    for (std::size_t i = 1; i < marker.size(); ++i)
        if (marker[i] < 'A' || marker[i] > 'Z')
            return false;
    return true;
}

} // namespace

TEST(CdataSections, MarkerIsAtSignAndFiveCapitalsAbsentFromTheText) {
    std::minstd_rand generator(7);
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string marker = ChooseCdataMarker("<a>@ABCDE.1,</a>", generator);
        EXPECT_TRUE(IsMarker(marker, 5)) << marker;
        seen.insert(marker);
    }
    EXPECT_GT(seen.size(), 1u); // drawn at random
}

TEST(CdataSections, MarkerAvoidsEveryDrawThatOccursInTheText) {
    // On an empty text every call takes exactly one draw, so these are the generator's first
    // 100 draws. A text that holds all of them still gets a marker that occurs nowhere in it.
    const unsigned seed = 12345;
    std::minstd_rand probe(seed);
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "<a>" + ChooseCdataMarker("", probe) + ".1,</a>";
    std::minstd_rand generator(seed);
    const std::string marker = ChooseCdataMarker(text, generator);
    EXPECT_TRUE(IsMarker(marker, 5)) << marker;
    EXPECT_EQ(text.find(marker), std::string::npos) << marker;
}

TEST(CdataSections, EveryFiveLetterMarkerTakenGivesALongerOne) {
    std::string text;
    text.reserve(26 * 26 * 26 * 26 * 26 * 6);
    char marker[6] = {'@', 'A', 'A', 'A', 'A', 'A'};
    for (int i = 0; i < 26 * 26 * 26 * 26 * 26; ++i) {
        text.append(marker, 6);
        for (int k = 5; k > 0 && ++marker[k] > 'Z'; --k)
            marker[k] = 'A';
    }
    std::minstd_rand generator(1);
    const std::string chosen = ChooseCdataMarker(text, generator);
    EXPECT_TRUE(IsMarker(chosen, 6)) << chosen;
    EXPECT_EQ(text.find(chosen), std::string::npos) << chosen;
}

TEST(CdataSections, FindsCompleteSectionsInOrder) {
    const std::string text = "<a><![CDATA[x<y>\"z\"]]></a><b><![CDATA[]]></b><c><![CDATA[a]]b]]>"
                             "<![CDATA[ open <d>";
    const std::vector<CdataSection> sections = FindCdataSections(text);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].content, "x<y>\"z\"");
    EXPECT_EQ(sections[1].content, "");
    EXPECT_EQ(sections[2].content, "a]]b");
    EXPECT_EQ(ReplaceCdataSections(text, sections, "@QWERT"),
              "<a>@QWERT.1,</a><b>@QWERT.2,</b><c>@QWERT.3,<![CDATA[ open <d>");
}

TEST(CdataSections, UnterminatedSectionEndsTheSearch) {
    // A "]]>" before a section start does not close it, and nothing after an unterminated start
    // is a section.
    const std::string text = "]]><![CDATA[one<![CDATA[two";
    EXPECT_TRUE(FindCdataSections(text).empty());
    EXPECT_TRUE(FindCdataSections("<![CDATA[").empty());
    EXPECT_TRUE(FindCdataSections("<![CDATA[]]").empty());
}

TEST(CdataSections, ReferenceReadsTheNumberAfterTheFirstMarker) {
    struct Case {
        std::string text;
        bool found;
        std::size_t number;
    } cases[] = {
        {"@QWERT.1,", true, 1},
        {"  @QWERT.12,after", true, 12},
        {"@QWERT.3,@QWERT.4,", true, 3}, // the first one counts
        {"@QWERT.", true, 0},
        {"@QWERT.5", true, 0}, // no closing ","
        {"@QWERT.,", true, 0},
        {"@QWERT5,", true, 0},
        {"@QWERT.99999999999999999999999,", true, 0}, // overflow names no section
        {"@QWERY.1,", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::size_t number = 99;
        EXPECT_EQ(FindCdataReference(c.text, "@QWERT", number), c.found) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}
