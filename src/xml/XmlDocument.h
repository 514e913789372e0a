#pragma once
// XmlDocument: a small, forgiving, single-pass parser for Open API answers, read by path.
//
// Elements, attributes and element text are stored; entity references are not decoded; CDATA
// content is kept raw; UTF-8 input is turned into GBK before parsing. Paths are "/"-separated
// steps: a name takes the first child of that name, "@N" the N-th child, "@#N" the element
// numbered N in completion order ("@#0" the root). Elements are numbered in the order in which
// they were completed; removing an element keeps the numbers of all the others until the next
// load. Nothing here recurses along the input, so any nesting depth is safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

struct XmlAttribute {
    std::string name;
    std::string value;

    friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;
};

class XmlDocument {
public:
    // Inputs of this size or more are rejected: text positions are kept in 32 bits.
    static constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

    // Empties the document and gives its memory back.
    void clear();
    // Replaces the content by the parse of `bytes`; false (and an empty document) when the
    // text is rejected.
    bool load(std::string_view bytes, bool convertToGbk = true, bool quoteAware = true);

    std::string textAt(std::string_view path) const;
    std::size_t childCount(std::string_view path) const;
    // False (and no names) when the path finds nothing.
    bool childNames(std::string_view path, std::vector<std::string>& names) const;
    // Removes the element (and everything under it); false when the path finds nothing. The
    // root is found but never removed.
    bool removeAt(std::string_view path);

    // The element name at `path`; empty when the path finds nothing.
    std::string nameAt(std::string_view path) const;
    // The attributes of the element at `path`, in the order written; false when not found.
    bool attributesAt(std::string_view path, std::vector<XmlAttribute>& attributes) const;
    // Number of the root element; 0 for an empty document.
    std::uint32_t root() const { return root_; }
    // Entries of the node table, removed ones included.
    std::size_t nodeCount() const { return nodes_.size(); }
    // The marker that stood for CDATA sections in the last load; empty after clear.
    const std::string& cdataMarker() const { return marker_; }
    // Bytes held by the node table (node records, child lists, attribute records) and by the
    // stored texts.
    std::size_t nodeTableBytes() const;
    std::size_t textBytes() const;

private:
    friend class XmlParser;

    // A stored text: a range of `buffer_` (the parsed text), or of `arena_` when the high bit of
    // `offset` is set (texts rewritten while parsing, and CDATA contents).
    struct TextRef {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t kArenaBit = std::uint32_t{1} << 31;

    struct Node {
        TextRef name;
        TextRef text;
        std::uint32_t childBegin = 0; // first entry of the child list in `children_`
        std::uint32_t childCount = 0;
        std::uint32_t attributeBegin = 0; // first entry in `attributes_`
        std::uint32_t attributeCount = 0;
        std::uint32_t parent : 31 = 0; // 0 at the document level
        std::uint32_t removed : 1 = 0;
    };

    struct AttributeRef {
        TextRef name;
        TextRef value;
    };

    // Empties the document; keeps the memory of moderate loads for the next one.
    void reset();
    std::string_view view(TextRef ref) const {
        const std::string& base = (ref.offset & kArenaBit) ? arena_ : buffer_;
        return {base.data() + (ref.offset & ~kArenaBit), ref.length};
    }
    const Node& node(std::uint32_t number) const { return nodes_[number - 1]; }
    Node& node(std::uint32_t number) { return nodes_[number - 1]; }
    // The number of the element at `path`; 0 when the path finds nothing.
    std::uint32_t resolve(std::string_view path) const;

    std::vector<Node> nodes_; // node number n is entry n - 1
    std::vector<std::uint32_t> children_;
    std::vector<AttributeRef> attributes_;
    std::vector<TextRef> cdata_; // saved CDATA contents, section n is entry n - 1
    std::string buffer_;
    std::string arena_;
    std::string marker_;
    std::uint32_t root_ = 0;
};

} // namespace xml
