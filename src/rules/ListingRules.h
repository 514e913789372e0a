#pragma once
// What a reseller sets to turn the supplier's products into listings of their own: the price
// rule, the title rules, and whether a product already in the list is added again. Every part
// is off by default, and off it changes nothing.

#include "rules/PriceRule.h"
#include "rules/TitleRules.h"

namespace rules {

struct ListingRules {
    PriceRule price;
    TitleRules title;
    bool skipDuplicates = false; // 不重复添加
};

} // namespace rules
