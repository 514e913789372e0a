#pragma once
// The text the hidden page loader hands to the listing patterns: the loaded document as the
// old browser engine the patterns were written against serialised it. This is the one place
// that form is defined.
//
// The root element (the parent of the body, without any doctype) is written by a script run in
// the page, in one of two forms. A document in standards mode (its doctype asks for it) comes
// out as the engine's own outerHTML: lower-case tags, every attribute value in double quotes. A
// document in quirks mode (no doctype, or an old one) comes out in the old engine's form. The
// other form of a document is the one its mode does not ask for: the patterns of a layout may
// be written against either, whatever doctype a shop's pages carry. The old engine's form:
//   - tag names upper-case (<DIV>, </DIV>); attribute names as the document has them, in
//     document order; elements without content (IMG, BR, META, ...) have no end tag;
//   - an attribute value made only of ASCII letters, digits, "-", "_" and "." is written without
//     quotes (class=title, target=_blank); any other value, the empty one included, in double
//     quotes, with "&" as &amp; and '"' as &quot; (href="http://...");
//   - CR LF before the start tag of every block element (kBlockElements in the .cpp), the root
//     excepted; a text of white space alone that stands right before such a tag is left out, as
//     the line break takes its place; every other text is kept as it is, with "&", "<", ">" as
//     &amp; &lt; &gt; and U+00A0 as &nbsp; (the content of SCRIPT and STYLE is kept verbatim);
//   - comments as <!--...-->.
// Both forms become GBK the same way: a character GBK cannot hold is written as its HTML
// entity: the named one for U+00A0 to U+00FF (¥ as &yen;), &#N; (decimal) for the others.

#include <QString>

#include <string>

namespace gui {

enum class SerialisedForm {
    Own,   // the form the document's mode asks for
    Other, // the other one
};

// The script; run in an isolated world, its result is the serialisation as a string.
const QString& PageSerialisationScript(SerialisedForm form = SerialisedForm::Own);

// `document` (the script's result) as GBK bytes, characters outside GBK as entities.
std::string SerialisationToGbk(const QString& document);

} // namespace gui
