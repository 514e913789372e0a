/*
 * Holds a parsed document as flat tables: nodes are numbered from 1, and each has a slice of
 * children_ holding its child numbers and a slice of attributes_, with names and texts kept as
 * TextRef pieces read through view(). resolve turns a path into a node number by walking XmlPath
 * steps from the document level, number 0, and it returns 0 for any failure; every query and
 * removeAt start with it. Removal unlinks an element from its parent's slice and flags it and its
 * subtree, so later lookups miss it without the tables being rebuilt. clear gives back all memory,
 * while reset keeps moderate capacity for the next load.
 */
#include "xml/XmlDocument.h"

#include "xml/XmlParser.h"
#include "xml/XmlPath.h"

#include <algorithm>

namespace xml {
namespace {

// A reload keeps memory up to this size for the next load; beyond it the memory of a very large
// document is given back rather than held for the rest of a worker's life.
constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

// The capacity is kept for reuse unless it holds more than kKeptBytes. For example, a children_
// table with room for 5,000,000 numbers takes 20,000,000 bytes, which is over the 16,777,216 kept,
// so it is given back.
template <typename T> void Empty(std::vector<T>& items) {
    if (items.capacity() * sizeof(T) > kKeptBytes)
        std::vector<T>().swap(items);
    else
        items.clear();
}

void Empty(std::string& text) {
    if (text.capacity() > kKeptBytes)
        std::string().swap(text);
    else
        text.clear();
}

} // namespace

void XmlDocument::clear() {
    // Swapping with a new empty object releases every buffer, whatever its size, unlike reset.
    std::vector<Node>().swap(nodes_);
    std::vector<std::uint32_t>().swap(children_);
    std::vector<AttributeRef>().swap(attributes_);
    std::vector<TextRef>().swap(cdata_);
    std::string().swap(buffer_);
    std::string().swap(arena_);
    marker_.clear();
    // root_ 0 marks an empty document, and resolve then finds nothing.
    root_ = 0;
}

void XmlDocument::reset() {
    Empty(nodes_);
    Empty(children_);
    Empty(attributes_);
    Empty(cdata_);
    Empty(buffer_);
    Empty(arena_);
    marker_.clear();
    root_ = 0;
}

bool XmlDocument::load(std::string_view bytes, bool convertToGbk, bool quoteAware) {
    // The parser is given this document and fills in its tables; the result is the parser's own.
    return XmlParser(*this).load(bytes, convertToGbk, quoteAware);
}

std::uint32_t XmlDocument::resolve(std::string_view text) const {
    if (root_ == 0)
        return 0;
    XmlPath path(text);
    XmlPathStep step;
    std::uint32_t current = 0; // the document level
    while (path.next(step)) {
        switch (step.kind) {
        case XmlPathStep::Kind::Invalid:
            return 0;
        case XmlPathStep::Kind::Number:
            // Number 0 means the root. Any other number names a node directly, in the range 1 to
            // the node count, and a removed node fails.
            if (step.number == 0) {
                current = root_;
            } else {
                if (step.number > nodes_.size())
                    return 0;
                current = static_cast<std::uint32_t>(step.number);
                if (node(current).removed)
                    return 0;
            }
            break;
        case XmlPathStep::Kind::Child:
            // At the document level the only child is the root, so only child 1 exists there.
            if (current == 0) {
                if (step.number != 1)
                    return 0;
                current = root_;
            } else {
                const Node& element = node(current);
                // Child numbers count from 1 into the element's slice of children_.
                if (step.number == 0 || step.number > element.childCount)
                    return 0;
                current = children_[element.childBegin + step.number - 1];
            }
            break;
        case XmlPathStep::Kind::Name:
            if (current == 0) {
                // At the document level, a name step must be the root's own name.
                if (view(node(root_).name) != step.name)
                    return 0;
                current = root_;
            } else {
                const Node& element = node(current);
                const std::uint32_t* first = children_.data() + element.childBegin;
                const std::uint32_t* last = first + element.childCount;
                // The first child with the name wins. Checking the length first turns away most
                // names without reading their text.
                const std::uint32_t* found = std::find_if(first, last, [&](std::uint32_t child) {
                    const TextRef name = node(child).name;
                    return name.length == step.name.size() && view(name) == step.name;
                });
                if (found == last)
                    return 0;
                current = *found;
            }
            break;
        }
    }
    // Child and name steps need no removed check: a removed element is unlinked from its parent,
    // and its descendants are reached only through it or by number, which does check. An empty
    // path returns 0, the same as a failed one.
    return current;
}

std::string XmlDocument::textAt(std::string_view path) const {
    const std::uint32_t found = resolve(path);
    // An element that is not found and an element with empty text both give an empty string.
    return found == 0 ? std::string() : std::string(view(node(found).text));
}

std::size_t XmlDocument::childCount(std::string_view path) const {
    const std::uint32_t found = resolve(path);
    // A missing path gives 0, the same as an element without children.
    return found == 0 ? 0 : node(found).childCount;
}

bool XmlDocument::childNames(std::string_view path, std::vector<std::string>& names) const {
    names.clear();
    const std::uint32_t found = resolve(path);
    // The result is false only when the path fails; true with an empty list means the element has
    // no children.
    if (found == 0)
        return false;
    const Node& element = node(found);
    names.reserve(element.childCount);
    // Names follow the order of the children slice, which removeAt keeps in order when it closes
    // the gap.
    for (std::uint32_t i = 0; i < element.childCount; ++i)
        names.emplace_back(view(node(children_[element.childBegin + i]).name));
    return true;
}

bool XmlDocument::removeAt(std::string_view path) {
    const std::uint32_t found = resolve(path);
    if (found == 0)
        return false;
    // The root is not removed, yet the call still reports success.
    if (found == root_)
        return true;
    if (const std::uint32_t parentNumber = node(found).parent; parentNumber != 0) {
        // Later siblings move up one place. Whichever side of the removed entry is shorter is
        // moved, so taking repeated elements from the front costs nothing per removal.
        Node& parent = node(parentNumber);
        std::uint32_t* first = children_.data() + parent.childBegin;
        std::uint32_t* last = first + parent.childCount;
        std::uint32_t* entry = std::find(first, last, found);
        if (entry != last) {
            // For example, with children a b c d e, removing b shifts only a right and moves
            // childBegin up, while removing e shifts nothing. Removing a shifts an empty range and
            // only moves childBegin.
            if (entry - first < last - entry - 1) {
                std::move_backward(first, entry, entry + 1);
                ++parent.childBegin;
            } else {
                std::move(entry + 1, last, entry);
            }
            --parent.childCount;
        }
    }
    // Mark the element and everything under it, with a work list instead of recursion.
    std::vector<std::uint32_t> pending{found};
    while (!pending.empty()) {
        // The reference into nodes_ stays valid because only pending grows here. The children
        // slices of removed elements stay in children_ untouched.
        Node& element = node(pending.back());
        pending.pop_back();
        element.removed = 1;
        pending.insert(pending.end(), children_.begin() + element.childBegin,
                       children_.begin() + element.childBegin + element.childCount);
    }
    return true;
}

std::string XmlDocument::nameAt(std::string_view path) const {
    const std::uint32_t found = resolve(path);
    return found == 0 ? std::string() : std::string(view(node(found).name));
}

bool XmlDocument::attributesAt(std::string_view path, std::vector<XmlAttribute>& attributes) const {
    attributes.clear();
    const std::uint32_t found = resolve(path);
    if (found == 0)
        return false;
    const Node& element = node(found);
    for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
        const AttributeRef& attribute = attributes_[element.attributeBegin + i];
        attributes.push_back(
            {std::string(view(attribute.name)), std::string(view(attribute.value))});
    }
    return true;
}

std::size_t XmlDocument::nodeTableBytes() const {
    // Counts entries in use (size, not capacity), so memory kept by reset is not included.
    return nodes_.size() * sizeof(Node) + children_.size() * sizeof(std::uint32_t) +
           attributes_.size() * sizeof(AttributeRef) + cdata_.size() * sizeof(TextRef);
}

std::size_t XmlDocument::textBytes() const {
    return buffer_.size() + arena_.size();
}

} // namespace xml
