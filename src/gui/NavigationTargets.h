#pragma once
// What each item of the navigation bar stands for: its caption and picture, and what choosing
// it shows (banner, hint line, page) and, for the three collection items, the mode with its
// address caption and placeholder.

#include "collect/ListingCrawl.h"

#include <QString>

#include <optional>

namespace gui {

enum class MainPage { Start = 0, Collect = 1, Settings = 2, Help = 3 };

struct NavigationTarget {
    QString caption;
    QString picture; // resource path of the item's picture
    QString banner;  // resource path of the banner; empty: the item opens no page
    QString hint;    // one line on the banner
    std::optional<MainPage> page;
    collect::CollectionMode mode = collect::CollectionMode::None; // None: mode unchanged
    QString addressCaption; // the address label's caption in this mode
};

inline constexpr int kNavigationItemCount = 7;
inline constexpr int kExitItem = 7;
// The separator stands after this item, between the pages and the way out.
inline constexpr int kNavigationSeparatorAfter = 5;

// Item `index` (1 to 7); nullptr for any other index.
const NavigationTarget* FindNavigationTarget(int index);

// The banner shown at start-up (the start page's).
QString StartBanner();

// The text the address box holds while nothing is typed in this mode; empty with no mode.
QString AddressPlaceholder(collect::CollectionMode mode);

// True for any of the three placeholder texts.
bool IsAddressPlaceholder(const QString& text);

} // namespace gui
