#pragma once
// The listing rules in the options file: section RULES of options.ini (GBK like the rest of the
// file) and the title word pairs in title_words.txt beside it, one pair a line as
// word|replacement. The settings tab shows the rules as a form of texts; loading, checking and
// saving them happen here, and the windowed program and the headless one read them alike.

#include "rules/ListingRules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// The texts of the 价格与标题 tab (GBK).
struct RulesForm {
    std::string priceFactor = "1";
    std::string priceAdd = "0";
    PriceRounding rounding = PriceRounding::Cents;
    std::string titlePrefix;
    std::string titleSuffix;
    std::string titleLimit = "0";
    std::string titleWords; // the word pairs, one a line
    bool skipDuplicates = false;
};

// title_words.txt in the folder of the options file.
std::string TitleWordsPath(const std::string& iniPath);

struct LoadedRules {
    RulesForm form;
    ListingRules rules;
    // One log message (GBK, starting with two spaces and ending in "\r\n") that names every
    // value of the files that could not be used and took its default; empty when all was well.
    std::string notice;
};

// A missing file, section or key gives the default; so does a value that cannot be used.
LoadedRules LoadRules(const std::string& iniPath);

struct RulesCheck {
    std::optional<ListingRules> rules; // nothing when a value of the form cannot be used
    std::string message;               // then: why, for a message box (GBK)
};

// An empty factor, amount or limit means its default (1, 0, 0).
RulesCheck CheckRules(const RulesForm& form);

struct RulesSaveOutcome {
    bool saved = false;
    std::string message; // the message box text (GBK)
    std::string title;   // its title (GBK)
    ListingRules rules;  // the rules now in force, when saved
};

// Checks the whole form first and writes nothing when a value cannot be used. Creates the
// options folder when it is missing, and reports a write that failed.
RulesSaveOutcome SaveRules(const std::string& iniPath, const RulesForm& form);

struct TitleWords {
    std::vector<WordPair> pairs;
    std::vector<std::size_t> badLines; // 1-based numbers of the lines left out
};

// The pairs of title_words.txt: each line is split at its first "|" (so a replacement may hold
// "|"); lines end at LF, a CR before it is dropped, and empty lines are passed over. A line
// without "|", with an empty word or with a control character is left out.
TitleWords ParseTitleWords(std::string_view bytes);

// The pairs as the form shows them: word|replacement, one a line, each ended by `lineEnd`.
std::string TitleWordsText(const std::vector<WordPair>& pairs, std::string_view lineEnd = "\r\n");

} // namespace rules
