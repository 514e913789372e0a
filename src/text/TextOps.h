#pragma once
// Operations on GBK texts that every subsystem shares: trimming, marker search, replacement,
// page text and reading a number. A double-byte character is never split: searches step over
// whole characters, and ASCII case folding never touches the bytes of a double-byte character.

#include <string>
#include <string_view>
#include <vector>

namespace text {

// The full-width space (U+3000) in GBK.
inline constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

// Removes half-width and full-width spaces at both ends.
std::string TrimSpaces(std::string_view text);

// Removes spaces, tabs, CR and LF at both ends.
std::string TrimWhiteSpace(std::string_view text);

// Position of `needle` in `text` at or after `from`, comparing ASCII letters without regard to
// case and double-byte characters exactly. Matches start only at character boundaries. Returns
// npos when not found; an empty needle is found at `from` when `from` < text.size().
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// Case-sensitive, byte-exact search that starts only at character boundaries.
std::size_t FindExact(std::string_view text, std::string_view needle, std::size_t from = 0);

// The text between the first `left` and the next `right` after it, ASCII case ignored.
// "#引号" in either marker stands for a double quote. Empty when either marker is missing.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// Replaces every occurrence of `find` (case-sensitive, left to right, non-overlapping).
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// Lower-cases ASCII letters that stand as characters of their own; the bytes of a double-byte
// character stay as they are.
std::string ToLowerAscii(std::string_view text);

// The lines of a text, without their line feeds and a carriage return before one; a text that
// ends with a line feed has no empty last line. Line n of a file is element n - 1.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether the text holds an ASCII control character (below 0x20, or DEL).
bool HasControlCharacter(std::string_view text);

// The text with & < > " written as character references, for an HTML or XML attribute or text.
std::string EscapeMarkup(std::string_view text);

// A fetched page as text: every zero byte becomes a space.
std::string PageText(std::string_view bytes);

// Reads a text as a whole number the way the program's number conversion does: leading
// spaces skipped, an optional sign, then the digits up to the first other character. A text
// without digits, or a number out of range, reads as 0.
long long ReadNumber(std::string_view text);

} // namespace text
