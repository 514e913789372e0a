#pragma once
// Getting pictures and words ready for the shop: square main pictures of a set size, no spacer
// or repeated description pictures, and the forbidden advertising words out of the titles.
// Every part is off by default, and off it changes nothing. Section PICTURES of options.ini
// holds the picture settings, RULES/forbidden_words the word setting, and forbidden_words.txt
// beside the options file the word list (all GBK, like the rest of the options). The window
// and the headless program load, check and save them here alike.

#include "rules/ForbiddenWords.h"

#include <array>
#include <optional>
#include <string>

namespace rules {

// The sides a main picture may be squared to; 0 leaves main pictures as they come.
inline constexpr std::array<int, 4> kMainPictureSizes = {0, 750, 800, 1000};
// The description pictures' size limit that the window offers first.
inline constexpr int kDefaultSmallLimit = 50;
// The largest size limit a shop owner may set.
inline constexpr int kMaxSmallLimit = 2000;

struct PictureCare {
    int mainSize = 0;            // the side of the white square main pictures go into; 0: off
    int smallLimit = 0;          // description pictures narrower or lower than this go; 0: off
    bool dropDuplicates = false; // a description picture whose bytes came before in it goes

    bool leavesPicturesAlone() const { return mainSize == 0 && smallLimit == 0 && !dropDuplicates; }
    bool dropsDescriptionPictures() const { return smallLimit > 0 || dropDuplicates; }
};

struct ShopReady {
    PictureCare pictures;
    bool forbiddenWords = false; // forbidden words out of titles, and named in the log
    ForbiddenWords words;        // the list, kept whether or not the setting is on

    // The list in force: empty while the setting is off.
    const ForbiddenWords* activeWords() const {
        return forbiddenWords && !words.empty() ? &words : nullptr;
    }
};

// The values of the settings' controls (texts GBK).
struct ShopReadyForm {
    int mainSize = 0; // one of kMainPictureSizes
    int smallLimit = 0;
    bool dropDuplicates = false;
    bool forbiddenWords = false;
    std::string wordsText; // the word list as the file holds it
};

// forbidden_words.txt in the folder of the options file.
std::string ForbiddenWordsPath(const std::string& iniPath);

struct LoadedShopReady {
    ShopReadyForm form;
    ShopReady settings;
    // One log message (GBK, starting with two spaces and ending in "\r\n") naming every value
    // that could not be used and took its default; empty when all was well.
    std::string notice;
};

// A missing file, section or key gives the default; so does a value that cannot be used. A
// missing word list gives the shipped one.
LoadedShopReady LoadShopReady(const std::string& iniPath);

struct ShopReadyCheck {
    std::optional<ShopReady> settings; // nothing when a value cannot be used
    std::string message;               // then: why, for a message box (GBK)
};

ShopReadyCheck CheckShopReady(const ShopReadyForm& form);

struct ShopReadySaveOutcome {
    bool saved = false;
    std::string message; // the message box text (GBK)
    std::string title;   // its title (GBK)
    ShopReady settings;  // the settings now in force, when saved
};

// Checks the whole form first and writes nothing when a value cannot be used.
ShopReadySaveOutcome SaveShopReady(const std::string& iniPath, const ShopReadyForm& form);

} // namespace rules
