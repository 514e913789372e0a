#include "xml/XmlParser.h"

#include "text/Gbk.h"
#include "xml/CdataSections.h"
#include "xml/XmlEncoding.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <thread>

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

// Each thread draws its CDATA markers from its own generator, seeded from the clock.
std::minstd_rand& MarkerGenerator() {
    thread_local std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>()(std::this_thread::get_id())));
    return generator;
}

// Finds the cuts of a text: every "<", or with quoteAware only those outside double quotes.
// The next "<" and the next quote are looked up with memchr and remembered until passed, so the
// whole text is scanned once whatever the mix of quotes and tags.
class PieceCutter {
public:
    PieceCutter(std::string_view text, bool quoteAware)
        : data_(text.data()), size_(text.size()), quoteAware_(quoteAware), nextTag_(find('<', 0)),
          nextQuote_(quoteAware ? find('"', 0) : size_) {}

    // Position of the next cut, or the text's size when there is none.
    std::size_t next() {
        for (;;) {
            if (quoteAware_ && nextQuote_ < pos_)
                nextQuote_ = find('"', pos_);
            if (insideQuotes_) {
                if (nextQuote_ == size_) {
                    pos_ = size_; // a quote left open runs to the end: no more cuts
                    return size_;
                }
                insideQuotes_ = false;
                pos_ = nextQuote_ + 1;
                continue;
            }
            if (nextTag_ < pos_)
                nextTag_ = find('<', pos_);
            if (quoteAware_ && nextQuote_ < nextTag_) {
                insideQuotes_ = true;
                pos_ = nextQuote_ + 1;
                continue;
            }
            pos_ = nextTag_ + 1;
            return nextTag_;
        }
    }

private:
    std::size_t find(char c, std::size_t from) const {
        if (from >= size_)
            return size_;
        const void* at = std::memchr(data_ + from, c, size_ - from);
        return at == nullptr ? size_ : static_cast<const char*>(at) - data_;
    }

    const char* data_;
    std::size_t size_;
    bool quoteAware_;
    bool insideQuotes_ = false;
    std::size_t pos_ = 0;
    std::size_t nextTag_;
    std::size_t nextQuote_;
};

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
    doc_.cdata_.reserve(sections.size());
    for (const CdataSection& section : sections)
        doc_.cdata_.push_back(keep(section.content));
    doc_.buffer_ = ReplaceCdataSections(text, sections, doc_.marker_);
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
    const std::string_view piece(doc_.buffer_.data() + begin, end - begin);
    if (IsBlank(piece) || piece.front() == '?' || piece.front() == '!')
        return true; // declarations, processing instructions, comments, DOCTYPE
    const std::size_t last = piece.rfind('>');
    if (last == std::string_view::npos)
        return false;
    const bool slashBeforeLast = last > 0 && piece[last - 1] == '/';
    if (piece.front() == '/') {
        if (slashBeforeLast || open_.size() == 1)
            return false;
        if (!closingNameMatches(piece, open_.back().name))
            return false;
        completeInnermost();
        return true;
    }
    OpenElement element;
    if (slashBeforeLast) {
        // Self-closing: the trailing "/" stands apart from the attributes, and any text after
        // the "/>" is dropped.
        if (!parseStartTag(begin, begin + last - 1, element))
            return false;
        pending_.push_back(addNode(element, 0, 0));
        return true;
    }
    if (!parseStartTag(begin, begin + last, element))
        return false;
    element.text = elementText(begin + last + 1, end);
    element.childStart = static_cast<std::uint32_t>(pending_.size());
    open_.push_back(element);
    return true;
}

bool XmlParser::closingNameMatches(std::string_view piece, TextRef name) const {
    // The closing name is the whole piece without white space, "/" and ">".
    const std::string_view expected = doc_.view(name);
    std::size_t matched = 0;
    for (char c : piece) {
        if (IsWhiteSpace(c) || c == '/' || c == '>')
            continue;
        if (matched == expected.size() || expected[matched] != c)
            return false;
        ++matched;
    }
    return matched == expected.size();
}

bool XmlParser::parseStartTag(std::size_t begin, std::size_t end, OpenElement& element) {
    std::string_view tag(doc_.buffer_.data() + begin, end - begin);
    bool rewritten = false;
    if (tag.find('=') != std::string_view::npos) {
        RemoveSpaceAroundEquals(tag, tag_);
        if (tag_.size() != tag.size()) {
            tag = tag_;
            rewritten = true;
        }
    }
    const auto token = [&](std::size_t from, std::size_t length) {
        return rewritten ? keep(tag.substr(from, length)) : inBuffer(begin + from, length);
    };

    element.attributeBegin = static_cast<std::uint32_t>(doc_.attributes_.size());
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

XmlDocument::TextRef XmlParser::elementText(std::size_t begin, std::size_t end) const {
    const std::string_view text(doc_.buffer_.data() + begin, end - begin);
    if (!doc_.cdata_.empty()) {
        // A text that holds a section's stand-in is that section's content, and nothing else.
        std::size_t number = 0;
        if (FindCdataReference(text, doc_.marker_, number)) {
            if (number == 0 || number > doc_.cdata_.size())
                return {};
            const TextRef content = doc_.cdata_[number - 1];
            return IsBlank(doc_.view(content)) ? TextRef{} : content;
        }
    }
    return IsBlank(text) ? TextRef{} : inBuffer(begin, text.size());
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
    XmlDocument::Node node;
    node.name = element.name;
    node.text = element.text;
    node.childBegin = childBegin;
    node.childCount = childCount;
    node.attributeBegin = element.attributeBegin;
    node.attributeCount = element.attributeCount;
    doc_.nodes_.push_back(node);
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
