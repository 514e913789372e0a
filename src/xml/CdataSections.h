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

// Draws a marker that occurs nowhere in `text`: up to 100 random draws, then the next free one
// after the last draw. Only when every five-letter marker occurs (a text of 70 MB or more made
// for it) does the marker get more letters.
std::string ChooseCdataMarker(std::string_view text, std::minstd_rand& generator);

// The complete sections of `text`, in order. Searching goes on after each "]]>"; a "<![CDATA["
// without a later "]]>" ends the search, and it stays in the text as it is.
std::vector<CdataSection> FindCdataSections(std::string_view text);

// `text` with every section replaced by marker "." number ",".
std::string ReplaceCdataSections(std::string_view text, const std::vector<CdataSection>& sections,
                                 std::string_view marker);

// Finds the first marker in `text`: false when there is none. Otherwise `number` is the section
// number that follows the marker and its "." up to the next ",", or 0 when no such number
// stands there.
bool FindCdataReference(std::string_view text, std::string_view marker, std::size_t& number);

} // namespace xml
