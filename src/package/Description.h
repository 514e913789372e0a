#pragma once
// The product description of a package row: cleaning the HTML that the answer carries, and the
// hyperlink policy applied to all rows at the end of a run.

#include "settings/Options.h"

#include <functional>
#include <string>
#include <string_view>

namespace package {

// Decodes the few entities that matter, turns ASCII commas into full-width ones, drops line
// breaks and "_.webp", doubles every double quote and turns "https://" into "http://".
std::string CleanDescription(std::string_view details);

// Keep (or rows without "href") leaves the rows as they are. Remove deletes every <a...> and
// </a> tag; any other choice replaces every link target by `replacement`. Both patterns run over
// the whole rows text row by row, ASCII case ignored, in time linear in the rows text (a tag left
// open in one row never reaches into the next).
// `log` receives the log messages (without time text).
std::string ApplyHyperlinkPolicy(std::string_view rowsText, settings::HyperlinkChoice choice,
                                 std::string_view replacement,
                                 const std::function<void(const std::string&)>& log);

} // namespace package
