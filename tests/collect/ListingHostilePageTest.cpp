// Listing pages built to defeat a backtracking matcher: after the real products, a long run of
// a layout's beginning whose middle never comes, and the layout's last text at the very end of
// the page, so that every beginning is tried against every later one up to the end. The page is
// read as the same page without the run would be. These cases run under a time-out of a few
// seconds: a search that is not linear in the page fails them.

#include "collect/ListingExtractor.h"

#include "ListingFixtures.h"

#include <gtest/gtest.h>

namespace collect {
namespace {

using fixtures::Product;

const std::vector<Product> kThree = {
    {"1001", "连衣裙 A款", "12.50"}, {"1002", "T恤", "8.00"}, {"1003", "衬衫", "30"}};

struct HostileCase {
    const char* what;
    std::string page; // the real products
    std::string unit; // repeated after them
    std::string close;
};

std::vector<HostileCase> Cases() {
    return {
        {"普通, links that never reach their target", fixtures::OrdinaryPage(kThree),
         "class=title href=\"", "\r\n<DIV class=attributes"},
        {"普通, link tags left open", fixtures::OrdinaryPage(kThree),
         "<DIV class=title><A href=\"x\" target=_blank>y", "\r\n<DIV class=attributes>"},
        {"店铺街, links without a title", fixtures::ShopStreetPage(kThree),
         "\n<div class=\"image\">\n  <a href=\"x", "\" target=\"_blank\">"},
        {"新天猫, item links without an end", fixtures::NewTmallPage(kThree),
         "<a class=\"item-name\"  href=\"?id=1&", "</a>"},
    };
}

TEST(ListingHostilePageTest, LongRunsOfUnfinishedProductsAreReadInTime) {
    const ListingExtractor extractor("item.taobao.com");
    for (const std::size_t size : {std::size_t{256} * 1024, std::size_t{1024} * 1024}) {
        for (const HostileCase& c : Cases()) {
            const ListingExtract plain = extractor.extract(c.page);
            ASSERT_EQ(plain.rows.size(), kThree.size()) << c.what;
            std::string page = c.page;
            while (page.size() < size)
                page += c.unit;
            page += c.close;
            const ListingExtract extract = extractor.extract(page);
            EXPECT_EQ(extract.format, plain.format) << c.what << ", " << size;
            ASSERT_EQ(extract.rows.size(), plain.rows.size()) << c.what << ", " << size;
            for (std::size_t i = 0; i < plain.rows.size(); ++i) {
                EXPECT_EQ(extract.rows[i].offerId, plain.rows[i].offerId) << c.what;
                EXPECT_EQ(extract.rows[i].name, plain.rows[i].name) << c.what;
                EXPECT_EQ(extract.rows[i].price, plain.rows[i].price) << c.what;
            }
        }
    }
}

} // namespace
} // namespace collect
