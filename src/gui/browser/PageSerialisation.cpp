/*
 * Builds the script that serialises a loaded page's root element, and turns the script's UTF-16
 * result into GBK bytes. PageSerialisationScript appends a call with false or true to the function
 * text: the script returns the engine's outerHTML when the document's mode matches the form asked
 * for, and otherwise writes the upper-case form itself. SerialisationToGbk walks the result one
 * UTF-16 unit at a time and replaces every character GBK cannot hold with an HTML entity, so the
 * single conversion at its end meets only characters GBK holds. GbkHolds keeps its answers in a
 * static table that every call shares for the life of the process.
 */
#include "gui/browser/PageSerialisation.h"

#include "text/Gbk.h"

#include <array>
#include <cstdint>

namespace gui {
namespace {

// The script that writes the root element. kBlockElements: the elements that get a line break
// before their start tag; kEmptyElements: those without content or end tag; kRawElements:
// those whose text is written as it is.
// The script is a function of one argument: true for the document's other form.
const char* const kScript = R"JS((function (otherForm) {
    "use strict";
    var root = document.documentElement;
    if (!root)
        return "";
    if ((document.compatMode === "BackCompat") === otherForm)
        return root.outerHTML;
    var kBlockElements = {};
    ["ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "BODY", "CENTER", "DD", "DIR", "DIV", "DL",
     "DT", "FIELDSET", "FIGCAPTION", "FIGURE", "FOOTER", "FORM", "FRAMESET", "H1", "H2", "H3",
     "H4", "H5", "H6", "HEADER", "HR", "LI", "LINK", "MAIN", "MENU", "META", "NAV", "OL", "P",
     "PRE", "SCRIPT", "SECTION", "STYLE", "TABLE", "TBODY", "TD", "TFOOT", "TH", "THEAD", "TR",
     "UL"].forEach(function (name) { kBlockElements[name] = true; });
    var kEmptyElements = {};
    ["AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "FRAME", "HR", "IMG", "INPUT",
     "KEYGEN", "LINK", "META", "PARAM", "SOURCE", "TRACK", "WBR"].forEach(function (name) {
        kEmptyElements[name] = true;
    });
    var kRawElements = {};
    ["SCRIPT", "STYLE", "XMP", "IFRAME", "NOEMBED", "NOFRAMES", "NOSCRIPT", "PLAINTEXT"]
        .forEach(function (name) { kRawElements[name] = true; });
    var kBare = /^[A-Za-z0-9._-]+$/;
    var kWhiteSpace = /^[ \t\r\n\f]*$/;
    var out = [];

    function textOf(data) {
        return data.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/\u00A0/g, "&nbsp;");
    }
    function valueOf(value) {
        if (kBare.test(value))
            return value;
        return "\"" + value.replace(/&/g, "&amp;").replace(/"/g, "&quot;")
            .replace(/\u00A0/g, "&nbsp;") + "\"";
    }
    function isBlock(node) {
        return node !== null && node.nodeType === Node.ELEMENT_NODE &&
            kBlockElements[node.tagName] === true;
    }
    function writeElement(element) {
        var name = element.tagName;
        if (out.length > 0 && kBlockElements[name] === true)
            out.push("\r\n");
        out.push("<" + name);
        for (var i = 0; i < element.attributes.length; ++i) {
            var attribute = element.attributes[i];
            out.push(" " + attribute.name + "=" + valueOf(attribute.value));
        }
        out.push(">");
        if (kEmptyElements[name] === true)
            return;
        var raw = kRawElements[name] === true;
        for (var child = element.firstChild; child !== null; child = child.nextSibling) {
            if (child.nodeType === Node.ELEMENT_NODE)
                writeElement(child);
            else if (child.nodeType === Node.TEXT_NODE) {
                if (raw)
                    out.push(child.data);
                else if (!(kWhiteSpace.test(child.data) && isBlock(child.nextSibling)))
                    out.push(textOf(child.data));
            } else if (child.nodeType === Node.COMMENT_NODE)
                out.push("<!--" + child.data + "-->");
        }
        out.push("</" + name + ">");
    }

    writeElement(root);
    return out.join("");
}))JS";

// HTML's names of U+00A0 to U+00FF, in order.
const char* const kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Whether GBK holds the character `unit` (a code point of the basic plane, not a surrogate);
// asked of the converter once per character and remembered.
bool GbkHolds(char16_t unit) {
    // Three states in one byte per basic-plane unit, 64 Ki entries in all; the zero-initialised
    // array starts every entry as kUnknown, so each character reaches the converter at most once.
    enum : std::uint8_t { kUnknown, kHeld, kMissing };
    static std::array<std::uint8_t, 0x10000> known{};
    std::uint8_t& answer = known[unit];
    if (answer == kUnknown)
        answer = text::Utf16ToGbk(std::u16string_view(&unit, 1)) != "?" ? kHeld : kMissing;
    return answer == kHeld;
}

// Writes an entity for a character GBK cannot hold: U+00A5 gives index 5 in the table, "&yen;";
// U+20AC, outside U+00A0 to U+00FF, gives "&#8364;".
void AppendEntity(std::u16string& out, char32_t codePoint) {
    std::string entity = codePoint >= 0xA0 && codePoint <= 0xFF
                             ? std::string("&") + kLatin1Entities[codePoint - 0xA0] + ";"
                             : "&#" + std::to_string(static_cast<unsigned long>(codePoint)) + ";";
    // The entity is plain ASCII, so each byte becomes one UTF-16 unit of `out`.
    out.append(entity.begin(), entity.end());
}

} // namespace

// Each string is built once, on the first call, and lives to the end of the program, so callers
// may keep the returned reference; appending "(false)" or "(true)" runs the function expression at
// once with that argument.
const QString& PageSerialisationScript(SerialisedForm form) {
    static const QString own = QString::fromUtf8(kScript) + QStringLiteral("(false)");
    static const QString other = QString::fromUtf8(kScript) + QStringLiteral("(true)");
    return form == SerialisedForm::Own ? own : other;
}

std::string SerialisationToGbk(const QString& document) {
    std::u16string out;
    // A lower bound only: every entity makes the output longer than the input.
    out.reserve(static_cast<std::size_t>(document.size()));
    const auto* units = reinterpret_cast<const char16_t*>(document.utf16());
    const std::size_t size = static_cast<std::size_t>(document.size());
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // ASCII goes through unchanged without asking the converter.
        if (unit < 0x80) {
            out.push_back(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            AppendEntity(out, QChar::surrogateToUcs4(unit, units[i + 1]));
            // Skips the low surrogate that the pair has already used.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AppendEntity(out, 0xFFFD); // half a character
        } else if (GbkHolds(unit)) {
            out.push_back(unit);
        } else {
            AppendEntity(out, unit);
        }
    }
    // One conversion of the whole text, which by now holds only ASCII and characters GBK can
    // encode.
    return text::Utf16ToGbk(out);
}

} // namespace gui
