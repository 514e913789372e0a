#pragma once
// CDATA sections of a document and the marker that stands for them while it is parsed.
//
// Each section "<![CDATA[" ... "]]>" is cut out and its raw content saved; in its place the text
// gets the marker, ".", the section's number (counting from 1) and ",". That stand-in holds no
// "<", ">", quote or white space, so a section cannot disturb the split into tags, and an element
// text that holds it reads back as the saved content. The marker is "@" and five capital letters
// drawn at random, never one that occurs anywhere in the text, so no text of the input can pose
// as a section.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

struct CdataSection {
    std::size_t begin = 0;    // position of "<![CDATA["
    std::size_t end = 0;      // position after "]]>"
    std::string_view content; // the raw bytes between the two
};

inline constexpr std::size_t kCdataMarkerLetters = 5;

// Draws a marker of "@" and `letters` capitals that occurs nowhere in `text`: up to 100 random
// draws, then the next free one after the last draw. Only when every marker of that length occurs
// (for five letters, a text of 70 MB or more made for it) does the marker get more letters.
std::string ChooseCdataMarker(std::string_view text, std::minstd_rand& generator,
                              std::size_t letters = kCdataMarkerLetters);

// The complete sections of `text`, in order. Searching goes on after each "]]>"; a "<![CDATA["
// without a later "]]>" ends the search, and it stays in the text as it is.
std::vector<CdataSection> FindCdataSections(std::string_view text);

// `text` with every section replaced by marker "." number ",". The position of each stand-in in
// the result is appended to `standIns`, in order.
std::string ReplaceCdataSections(std::string_view text, const std::vector<CdataSection>& sections,
                                 std::string_view marker, std::vector<std::size_t>& standIns);

} // namespace xml
