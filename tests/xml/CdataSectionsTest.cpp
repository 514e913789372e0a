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

namespace {

// Every marker of `letters` letters, one after the other, except the one numbered `skip`.
std::string AllMarkers(std::size_t letters, std::size_t skip = SIZE_MAX) {
    std::string text;
    std::string marker(letters + 1, 'A');
    marker[0] = '@';
    for (std::size_t code = 0;; ++code) {
        if (code != skip)
            text += marker;
        std::size_t k = letters;
        while (k > 0 && marker[k] == 'Z')
            marker[k--] = 'A';
        if (k == 0)
            return text;
        ++marker[k];
    }
}

} // namespace

TEST(CdataSections, TheOnlyFreeMarkerIsFoundWhenDrawsKeepMissing) {
    // Shorter markers keep the texts small: 676 two-letter markers (a sorted list) and 17576
    // three-letter ones (a bit set).
    struct Case {
        std::size_t letters, skip;
        std::string expected;
    } cases[] = {
        {2, 0, "@AA"}, {2, 675, "@ZZ"}, {2, 300, "@LO"}, {3, 9000, "@NIE"}, {3, 17575, "@ZZZ"}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u, 3u}) {
            std::minstd_rand generator(seed);
            EXPECT_EQ(ChooseCdataMarker(AllMarkers(c.letters, c.skip), generator, c.letters),
                      c.expected);
        }
    }
}

TEST(CdataSections, EveryMarkerTakenGivesALongerOne) {
    for (std::size_t letters : {2u, 3u}) {
        const std::string text = AllMarkers(letters);
        std::minstd_rand generator(1);
        const std::string chosen = ChooseCdataMarker(text, generator, letters);
        EXPECT_TRUE(IsMarker(chosen, letters + 1)) << chosen;
        EXPECT_EQ(text.find(chosen), std::string::npos) << chosen;
    }
}

TEST(CdataSections, FindsCompleteSectionsInOrder) {
    const std::string text = "<a><![CDATA[x<y>\"z\"]]></a><b><![CDATA[]]></b><c><![CDATA[a]]b]]>"
                             "<![CDATA[ open <d>";
    const std::vector<CdataSection> sections = FindCdataSections(text);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].content, "x<y>\"z\"");
    EXPECT_EQ(sections[1].content, "");
    EXPECT_EQ(sections[2].content, "a]]b");
    std::vector<std::size_t> standIns;
    EXPECT_EQ(ReplaceCdataSections(text, sections, "@QWERT", standIns),
              "<a>@QWERT.1,</a><b>@QWERT.2,</b><c>@QWERT.3,<![CDATA[ open <d>");
    EXPECT_EQ(standIns, (std::vector<std::size_t>{3, 19, 35}));
}

TEST(CdataSections, UnterminatedSectionEndsTheSearch) {
    // A "]]>" before a section start does not close it, and nothing after an unterminated start
    // is a section.
    const std::string text = "]]><![CDATA[one<![CDATA[two";
    EXPECT_TRUE(FindCdataSections(text).empty());
    EXPECT_TRUE(FindCdataSections("<![CDATA[").empty());
    EXPECT_TRUE(FindCdataSections("<![CDATA[]]").empty());
}
