// Loads arbitrary bytes into an XmlDocument and runs the four path operations on paths taken
// from the input and on paths built from what was loaded.
//
// Input: one byte of options (bit 0 convertToGbk, bit 1 quoteAware), then the document, then,
// after the first record separator (0x1E), paths separated by line feeds.

#include "xml/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Reads a path with every operation and checks that they agree with each other.
void Probe(xml::XmlDocument& doc, std::string_view path) {
    std::vector<std::string> names;
    const bool found = doc.childNames(path, names);
    const std::size_t count = doc.childCount(path);
    Check(count == names.size());
    const std::string text = doc.textAt(path);
    if (!found) {
        Check(text.empty() && count == 0 && doc.nameAt(path).empty());
        return;
    }
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string child = std::string(path) + "/@" + std::to_string(i);
        Check(doc.nameAt(child) == names[i - 1]);
        doc.textAt(child);
    }
    if (!names.empty())
        doc.textAt(std::string(path) + "/" + names.front());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool convertToGbk = data[0] & 1;
    const bool quoteAware = data[0] & 2;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t separator = input.find('\x1E');
    const std::string_view document = input.substr(0, separator);
    const std::string_view pathText =
        separator == std::string_view::npos ? std::string_view() : input.substr(separator + 1);

    xml::XmlDocument doc;
    const bool loaded = doc.load(document, convertToGbk, quoteAware);
    if (!loaded)
        Check(doc.root() == 0 && doc.nodeCount() == 0);
    Check(doc.root() <= doc.nodeCount());

    std::vector<std::string_view> paths = {"", "@1", "@#0", "@1/msg", "@1/@1", "@#1/@1", "@2"};
    for (std::size_t begin = 0; begin <= pathText.size() && !pathText.empty();) {
        const std::size_t end = pathText.find('\n', begin);
        paths.push_back(pathText.substr(begin, end - begin));
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    for (std::string_view path : paths)
        Probe(doc, path);
    // Every element by number, then removals by the given paths and by number.
    for (std::size_t n = 0; n <= doc.nodeCount() + 1 && n < 200; ++n)
        Probe(doc, "@#" + std::to_string(n));
    for (std::string_view path : paths) {
        const bool found = !doc.nameAt(path).empty() || doc.childCount(path) > 0;
        const bool removed = doc.removeAt(path);
        if (found)
            Check(removed);
        Probe(doc, path);
    }
    std::vector<std::string> names;
    for (std::size_t n = doc.nodeCount(); n > 0 && n + 50 > doc.nodeCount(); --n) {
        const std::string path = "@#" + std::to_string(n);
        if (doc.removeAt(path) && n != doc.root())
            Check(!doc.childNames(path, names)); // removed for good
        Probe(doc, "@#0");
    }
    Check(doc.root() == 0 || doc.childNames("@#0", names)); // the root stays
    return 0;
}
