#pragma once
// XmlParser: fills an XmlDocument from the bytes of one answer, in a single pass.
//
// The text is converted to GBK when the encoding rule says so, CDATA sections are replaced by a
// marker, and the text is cut at every "<" (with quoteAware, only at those outside double quotes;
// every quote byte toggles that state for the rest of the text). Each piece is one tag and the
// text up to the next cut. Open elements are kept on an explicit stack; an element gets its node
// number when it is completed, by its closing tag or at once when it closes itself. The last
// element completed is the root; elements still open at the end are dropped.
//
// A load is rejected (false, document empty) when a piece that is not blank and does not start
// with "?" or "!" has no ">", a closing tag ends in "/>", a closing name differs from the
// innermost open element (or no element is open), an attribute has no "=", the input is
// kMaxInputBytes or more, or memory runs out.

#include "xml/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class XmlParser {
public:
    explicit XmlParser(XmlDocument& document) : doc_(document) {}

    bool load(std::string_view bytes, bool convertToGbk, bool quoteAware);

private:
    using TextRef = XmlDocument::TextRef;

    struct OpenElement {
        TextRef name;
        TextRef text;
        std::uint32_t attributeBegin = 0;
        std::uint32_t attributeCount = 0;
        std::uint32_t childStart = 0; // where its children begin in `pending_`
        bool plainName = false;       // the name holds no white space, "/" or ">", so a
                                      // closing name (which never does) can match it
    };

    bool prepareText(std::string_view bytes, bool convertToGbk);
    bool parsePieces(bool quoteAware);
    bool parsePiece(std::size_t begin, std::size_t end);
    bool closingNameMatches(std::string_view piece, const OpenElement& element) const;
    // Reads the name and attributes of the start tag buffer_[begin, end).
    bool parseStartTag(std::size_t begin, std::size_t end, OpenElement& element);
    // The text buffer_[begin, end), known not to be blank, or the CDATA content it stands for.
    TextRef elementText(std::size_t begin, std::size_t end);
    void completeInnermost();
    std::uint32_t addNode(const OpenElement& element, std::uint32_t childBegin,
                          std::uint32_t childCount);
    TextRef inBuffer(std::size_t offset, std::size_t length) const;
    TextRef keep(std::string_view text);

    XmlDocument& doc_;
    std::vector<OpenElement> open_;      // the bottom entry is the document level
    std::vector<std::uint32_t> pending_; // completed children of the open elements, in order
    std::string tag_;                    // a start tag with the white space around "=" removed
    std::vector<std::size_t> standIns_;  // positions of the CDATA stand-ins in the text
    std::size_t nextStandIn_ = 0;        // the first stand-in not before the current piece
    std::uint32_t lastCompleted_ = 0;
};

} // namespace xml
