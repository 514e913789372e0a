#pragma once
// XmlDocument: a small, forgiving, single-pass parser for Open API answers, read by path.
//
// Elements, attributes and element text are stored; entity references are not decoded; CDATA
// content is kept raw; UTF-8 input is turned into GBK before parsing. Paths are "/"-separated
// steps: a name takes the first child of that name, "@N" the N-th child, "@#N" the element
// numbered N in completion order ("@#0" the root).

#include <string>
#include <string_view>
#include <vector>

namespace xml {

class XmlDocument {
public:
    void clear();
    // Replaces the content by the parse of `bytes`; false (and an empty document) when the
    // text is rejected.
    bool load(std::string_view bytes, bool convertToGbk = true, bool quoteAware = true);

    std::string textAt(std::string_view path) const;
    std::size_t childCount(std::string_view path) const;
    // False (and no names) when the path finds nothing.
    bool childNames(std::string_view path, std::vector<std::string>& names) const;
    // Removes the element (and everything under it); false when the path finds nothing.
    bool removeAt(std::string_view path);

    // The implementation adds its private members here.
};

} // namespace xml
