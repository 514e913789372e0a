#include "xml/XmlParser.h"

#include "platform/ByteSearch.h"
#include "text/Gbk.h"
#include "xml/CdataSections.h"
#include "xml/XmlEncoding.h"

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml {
namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!IsWhiteSpace(c))
            return false;
    return true;
}

// Where the white space at the end of data[0, size) starts (size when there is none, 0 when
// all of it is white space). Runs of eight spaces, the usual indentation, go a word at a time.
std::size_t SpaceStart(const char* data, std::size_t size) {
    constexpr char kEightSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (size >= 8 && std::memcmp(data + size - 8, kEightSpaces, 8) == 0)
        size -= 8;
    while (size > 0 && IsWhiteSpace(data[size - 1]))
        --size;
    return size;
}

// Each thread draws its CDATA markers from its own generator, seeded from the clock.
std::minstd_rand& MarkerGenerator() {
    thread_local std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>()(std::this_thread::get_id())));
    return generator;
}

// The first "<" or double quote in [at, end), or end.
const char* FindTagOrQuote(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i tag = _mm_set1_epi8('<');
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, tag), _mm_cmpeq_epi8(bytes, quote)));
        if (found != 0)
            return at + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (at < end && *at != '<' && *at != '"')
        ++at;
    return at;
}

// Finds the cuts of a text: every "<", or with quoteAware only those outside double quotes.
// Each byte is looked at once, whatever the mix of quotes and tags.
class PieceCutter {
public:
    PieceCutter(std::string_view text, bool quoteAware)
        : data_(text.data()), end_(text.data() + text.size()), quoteAware_(quoteAware) {}

    // Position of the next cut, or the text's size when there is none.
    std::size_t next() {
        for (;;) {
            if (at_ >= end_)
                return end_ - data_;
            if (!quoteAware_) {
                const void* tag = std::memchr(at_, '<', end_ - at_);
                at_ = tag == nullptr ? end_ : static_cast<const char*>(tag);
            } else if (insideQuotes_) {
                // Only the closing quote matters; a quote left open runs to the end.
                const void* quote = std::memchr(at_, '"', end_ - at_);
                at_ = quote == nullptr ? end_ : static_cast<const char*>(quote) + 1;
                insideQuotes_ = false;
                continue;
            } else {
                at_ = FindTagOrQuote(at_, end_);
                if (at_ < end_ && *at_ == '"') {
                    insideQuotes_ = true;
                    ++at_;
                    continue;
                }
            }
            const std::size_t cut = at_ - data_;
            ++at_;
            return cut;
        }
    }

private:
    const char* data_;
    const char* end_;
    bool quoteAware_;
    bool insideQuotes_ = false;
    const char* at_ = data_;
};

// Bytes that end a plain name: white space, "/", ">", and the "=" and quote of an attribute.
constexpr auto kNotInPlainName = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '=', '"'})
        table[c] = true;
    return table;
}();

// True when `text` holds none of those bytes: a name that needs no further parsing, and that a
// closing tag can match.
bool IsPlainName(std::string_view text) {
    for (char c : text)
        if (kNotInPlainName[static_cast<unsigned char>(c)])
            return false;
    return true;
}

// True when white space stands right before or after an "=" in `tag`.
bool SpaceTouchesEquals(std::string_view tag) {
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] != '=')
            continue;
        if ((i > 0 && IsWhiteSpace(tag[i - 1])) || (i + 1 < tag.size() && IsWhiteSpace(tag[i + 1])))
            return true;
    }
    return false;
}

// Copies `tag` into `out` without the runs of white space that touch an "=". Removing such a run
// never makes another run touch an "=", so one pass does what repeated replacement would.
void RemoveSpaceAroundEquals(std::string_view tag, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < tag.size()) {
        if (!IsWhiteSpace(tag[i])) {
            out += tag[i++];
            continue;
        }
        std::size_t end = i;
        while (end < tag.size() && IsWhiteSpace(tag[end]))
            ++end;
        const bool touchesEquals =
            (i > 0 && tag[i - 1] == '=') || (end < tag.size() && tag[end] == '=');
        if (!touchesEquals)
            out.append(tag.data() + i, end - i);
        i = end;
    }
}

} // namespace

bool XmlParser::load(std::string_view bytes, bool convertToGbk, bool quoteAware) {
    doc_.reset();
    standIns_.clear();
    nextStandIn_ = 0;
    if (bytes.size() >= XmlDocument::kMaxInputBytes)
        return false;
    bool accepted = false;
    try {
        accepted = prepareText(bytes, convertToGbk) && parsePieces(quoteAware);
    } catch (const std::bad_alloc&) {
        accepted = false;
    }
    open_.clear();
    pending_.clear();
    if (!accepted) {
        doc_.reset();
        return false;
    }
    doc_.root_ = lastCompleted_;
    return true;
}

bool XmlParser::prepareText(std::string_view bytes, bool convertToGbk) {
    std::string converted;
    std::string_view text = bytes;
    if (ConvertsFromUtf8(bytes, convertToGbk)) {
        // The conversion reads the bytes as a NUL-terminated string.
        const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
        if (nul != nullptr)
            text = bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
        converted = text::Utf8ToGbk(text);
        text = converted;
    }
    doc_.marker_ = ChooseCdataMarker(text, MarkerGenerator());
    const std::vector<CdataSection> sections = FindCdataSections(text);
    if (sections.empty()) {
        if (text.data() == converted.data())
            doc_.buffer_ = std::move(converted);
        else
            doc_.buffer_.assign(text);
        return true;
    }
    doc_.buffer_ = ReplaceCdataSections(text, sections, doc_.marker_, standIns_);
    doc_.cdata_.reserve(sections.size());
    if (text.data() != converted.data()) {
        for (const CdataSection& section : sections)
            doc_.cdata_.push_back(keep(section.content));
        return true;
    }
    // A converted text is ours: it becomes the start of the arena, and the saved contents are
    // ranges of it rather than copies.
    for (const CdataSection& section : sections)
        doc_.cdata_.push_back({static_cast<std::uint32_t>(section.content.data() - text.data()) |
                                   XmlDocument::kArenaBit,
                               static_cast<std::uint32_t>(section.content.size())});
    doc_.arena_ = std::move(converted);
    return true;
}

bool XmlParser::parsePieces(bool quoteAware) {
    open_.clear();
    pending_.clear();
    lastCompleted_ = 0;
    open_.push_back({}); // the document level
    const std::size_t size = doc_.buffer_.size();
    PieceCutter cutter(doc_.buffer_, quoteAware);
    std::size_t begin = 0; // the text before the first cut is a piece too
    for (;;) {
        const std::size_t cut = cutter.next();
        if (!parsePiece(begin, cut))
            return false;
        if (cut >= size)
            return true;
        begin = cut + 1;
    }
}

bool XmlParser::parsePiece(std::size_t begin, std::size_t end) {
    const char* data = doc_.buffer_.data();
    // The piece without its trailing white space (often a line break and indentation), found
    // once and used for the blank test, the last ">" and the element text.
    const std::size_t filled = begin + SpaceStart(data + begin, end - begin);
    if (filled == begin)
        return true; // blank
    const char first = data[begin];
    if (first == '?' || first == '!')
        return true; // declarations, processing instructions, comments, DOCTYPE
    std::size_t last = filled - 1;
    if (data[last] != '>') {
        const char* found = platform::FindLastByte(data + begin, last - begin, '>');
        if (found == nullptr)
            return false;
        last = found - data;
    }
    const bool slashBeforeLast = last > begin && data[last - 1] == '/';
    if (first == '/') {
        if (slashBeforeLast || open_.size() == 1)
            return false;
        if (!closingNameMatches(std::string_view(data + begin, filled - begin), open_.back()))
            return false;
        completeInnermost();
        return true;
    }
    // The element is read into its place on the stack, and taken off again when it closes
    // itself.
    OpenElement& element = open_.emplace_back();
    if (!parseStartTag(begin, slashBeforeLast ? last - 1 : last, element))
        return false;
    if (slashBeforeLast) {
        // Self-closing: the trailing "/" stands apart from the attributes, and any text after
        // the "/>" is dropped.
        const std::uint32_t number = addNode(element, 0, 0);
        open_.pop_back();
        pending_.push_back(number);
        return true;
    }
    if (last + 1 < filled) // otherwise the text is blank
        element.text = elementText(last + 1, end);
    element.childStart = static_cast<std::uint32_t>(pending_.size());
    return true;
}

bool XmlParser::closingNameMatches(std::string_view piece, const OpenElement& element) const {
    // The closing name is the whole piece without white space, "/" and ">".
    const auto dropped = [](char c) { return IsWhiteSpace(c) || c == '/' || c == '>'; };
    const std::string_view expected = doc_.view(element.name);
    if (!element.plainName)
        return false; // the closing name never holds a byte that this name holds
    if (piece.size() > expected.size() &&
        std::memcmp(piece.data() + 1, expected.data(), expected.size()) == 0) {
        // The usual "/name>": the name right after the "/", nothing else after it.
        std::size_t i = 1 + expected.size();
        while (i < piece.size() && dropped(piece[i]))
            ++i;
        if (i == piece.size())
            return true;
    }
    std::size_t matched = 0;
    for (char c : piece) {
        if (dropped(c))
            continue;
        if (matched == expected.size() || expected[matched] != c)
            return false;
        ++matched;
    }
    return matched == expected.size();
}

bool XmlParser::parseStartTag(std::size_t begin, std::size_t end, OpenElement& element) {
    std::string_view tag(doc_.buffer_.data() + begin, end - begin);
    element.attributeBegin = static_cast<std::uint32_t>(doc_.attributes_.size());
    element.attributeCount = 0;
    if (IsPlainName(tag)) {
        // The usual tag: a name alone.
        element.name = inBuffer(begin, tag.size());
        element.plainName = true;
        return true;
    }
    bool rewritten = false;
    if (SpaceTouchesEquals(tag)) {
        RemoveSpaceAroundEquals(tag, tag_);
        tag = tag_;
        rewritten = true;
    }
    const auto token = [&](std::size_t from, std::size_t length) {
        return rewritten ? keep(tag.substr(from, length)) : inBuffer(begin + from, length);
    };

    bool insideQuotes = false;
    bool first = true;
    std::size_t tokenStart = 0;
    for (std::size_t i = 0; i <= tag.size(); ++i) {
        if (i < tag.size()) {
            if (tag[i] == '"')
                insideQuotes = !insideQuotes;
            if (tag[i] != ' ' || insideQuotes)
                continue;
        }
        const std::string_view text = tag.substr(tokenStart, i - tokenStart);
        const std::size_t from = tokenStart;
        tokenStart = i + 1;
        if (first) {
            element.name = token(from, text.size()); // the name, unchanged
            element.plainName = true;
            for (char c : text)
                if (IsWhiteSpace(c) || c == '/' || c == '>')
                    element.plainName = false;
            first = false;
            continue;
        }
        if (IsBlank(text) || text == "/")
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return false;
        XmlDocument::AttributeRef attribute;
        attribute.name = token(from, equals);
        const std::string_view value = text.substr(equals + 1);
        if (value.find('"') == std::string_view::npos) {
            attribute.value = token(from + equals + 1, value.size());
        } else {
            // Every double quote is dropped from the value; single quotes stay.
            const std::size_t offset = doc_.arena_.size();
            for (char c : value)
                if (c != '"')
                    doc_.arena_ += c;
            attribute.value = {static_cast<std::uint32_t>(offset) | XmlDocument::kArenaBit,
                               static_cast<std::uint32_t>(doc_.arena_.size() - offset)};
        }
        doc_.attributes_.push_back(attribute);
    }
    element.attributeCount =
        static_cast<std::uint32_t>(doc_.attributes_.size()) - element.attributeBegin;
    return true;
}

XmlDocument::TextRef XmlParser::elementText(std::size_t begin, std::size_t end) {
    // The caller has seen a byte other than white space in the text. The marker occurs nowhere
    // in the input, so the text holds the marker exactly when a stand-in starts inside it; then
    // the text is the content of the first such section, and nothing else.
    while (nextStandIn_ < standIns_.size() && standIns_[nextStandIn_] < begin)
        ++nextStandIn_;
    if (nextStandIn_ < standIns_.size() && standIns_[nextStandIn_] < end) {
        const TextRef content = doc_.cdata_[nextStandIn_];
        return IsBlank(doc_.view(content)) ? TextRef{} : content;
    }
    return inBuffer(begin, end - begin);
}

void XmlParser::completeInnermost() {
    const OpenElement element = open_.back();
    open_.pop_back();
    const std::uint32_t childBegin = static_cast<std::uint32_t>(doc_.children_.size());
    const std::uint32_t childCount =
        static_cast<std::uint32_t>(pending_.size()) - element.childStart;
    doc_.children_.insert(doc_.children_.end(), pending_.begin() + element.childStart,
                          pending_.end());
    pending_.resize(element.childStart);
    const std::uint32_t number = addNode(element, childBegin, childCount);
    for (std::uint32_t i = 0; i < childCount; ++i)
        doc_.node(doc_.children_[childBegin + i]).parent = number;
    pending_.push_back(number);
}

std::uint32_t XmlParser::addNode(const OpenElement& element, std::uint32_t childBegin,
                                 std::uint32_t childCount) {
    XmlDocument::Node& node = doc_.nodes_.emplace_back();
    node.name = element.name;
    node.text = element.text;
    node.childBegin = childBegin;
    node.childCount = childCount;
    node.attributeBegin = element.attributeBegin;
    node.attributeCount = element.attributeCount;
    lastCompleted_ = static_cast<std::uint32_t>(doc_.nodes_.size());
    return lastCompleted_;
}

XmlDocument::TextRef XmlParser::inBuffer(std::size_t offset, std::size_t length) const {
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

XmlDocument::TextRef XmlParser::keep(std::string_view text) {
    const std::size_t offset = doc_.arena_.size();
    doc_.arena_.append(text);
    return {static_cast<std::uint32_t>(offset) | XmlDocument::kArenaBit,
            static_cast<std::uint32_t>(text.size())};
}

} // namespace xml
