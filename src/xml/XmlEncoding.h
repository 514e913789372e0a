#pragma once
// The encoding rule of a load: which answers are read as UTF-8 and turned into GBK first.
//
// The declared encoding is the text after the first "encoding" (any letter case) up to the next
// "?>", with every "=" and double quote removed, trimmed and lower-cased. A document declared as
// gb2312 is taken as it is; one declared as utf-8 is always converted; any other document is
// converted when the caller asks for GBK text.

#include <string_view>

namespace xml {

enum class DeclaredEncoding { Gb2312, Utf8, Other };

DeclaredEncoding ReadDeclaredEncoding(std::string_view bytes);

bool ConvertsFromUtf8(std::string_view bytes, bool convertToGbk);

} // namespace xml
