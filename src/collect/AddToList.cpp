#include "collect/Collector.h"

#include "collect/AddressForms.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <functional>

namespace collect {
namespace {

using namespace text::literals;
using text::PageText;
using text::TextBetween;
using text::TrimSpaces;

bool Contains(const std::string& text, std::string_view marker) {
    return text::FindExact(text, marker) != std::string::npos;
}

// What the first page of a shop or a category tells of the listing.
struct ListingCounts {
    std::string count;      // the product count, trimmed
    std::string pages;      // the page count as the page writes it
    std::string zeroMarker; // the count whose "0" tells an empty listing, trimmed

    // The product count or a page count is missing.
    bool incomplete() const { return count.empty() || text::ReadNumber(pages) == 0; }
    void fillFrom(const ListingCounts& other) {
        for (auto field :
             {&ListingCounts::count, &ListingCounts::pages, &ListingCounts::zeroMarker}) {
            if ((this->*field).empty())
                this->*field = other.*field;
        }
    }
};

ListingCounts ShopCounts(const std::string& page) {
    ListingCounts counts;
    counts.zeroMarker = TrimSpaces(TextBetween(page, "erinfo_wplist\">", "条</a>"_gbk));
    counts.count = TrimSpaces(TextBetween(page, "offer-count\">", "</em>条"_gbk));
    if (counts.count.empty())
        counts.count = counts.zeroMarker;
    counts.pages = TextBetween(page, "<em class=page-count>", "</em>页"_gbk);
    if (counts.pages.empty())
        counts.pages = TextBetween(page, "<b class=ui-page-s-len>", "</b>");
    if (counts.pages.empty())
        counts.pages = TextBetween(page, "<em class=\"page-count\">", "</em>页"_gbk);
    return counts;
}

ListingCounts CategoryCounts(const std::string& page) {
    ListingCounts counts;
    counts.zeroMarker =
        TrimSpaces(TextBetween(page, "共搜索到<em>"_gbk, "</span></em>个符合条件的产品"_gbk));
    counts.count = TrimSpaces(TextBetween(page, "offer-count\">", "</em>条"_gbk));
    if (counts.count.empty())
        counts.count = counts.zeroMarker;
    counts.pages = TextBetween(page, "<em class=page-count>", "</em>页"_gbk);
    if (counts.pages.empty())
        counts.pages = TextBetween(page, "<em class=\"page-count\">", "</em>页"_gbk);
    return counts;
}

// The counts of a first page, read with `read`. When they are incomplete on a page the browser
// holds, the same document is read in the browser's other form, and then, for what is still
// missing, as the direct fetch gets it: the browser's serialisation loses what some markers rely
// on (an attribute value in quotes, an end tag without a start tag).
ListingCounts ReadCounts(ListingCounts (*read)(const std::string&), const std::string& page,
                         bool inBrowser, const std::function<std::string()>& otherForm,
                         const std::function<std::string()>& directPage) {
    ListingCounts counts = read(page);
    if (!inBrowser || !counts.incomplete())
        return counts;
    counts.fillFrom(read(otherForm()));
    if (counts.incomplete())
        counts.fillFrom(read(directPage()));
    return counts;
}

} // namespace

bool Collector::addToList(CollectionMode mode, const std::string& typedAddress) {
    if (busy_) {
        log("  正在采集，请等本次采集完成后再添加！\r\n"_gbk);
        return false;
    }
    if (TrimSpaces(typedAddress).empty())
        return true;
    busy_ = true;
    stopRequested_ = false;
    cancellation_ = std::make_unique<net::Cancellation>();
    // At the end the hidden browser may give back its page.
    struct Done {
        bool& busy;
        HiddenBrowser* browser;
        ~Done() {
            busy = false;
            if (browser)
                browser->release();
        }
    } done{busy_, host_.browser};
    crawl_.kind = 0;
    crawl_.key.clear();
    switch (mode) {
    case CollectionMode::Single:
        addSingleProduct(typedAddress);
        break;
    case CollectionMode::Shop:
        addShop(typedAddress);
        break;
    case CollectionMode::List:
        addCategory(typedAddress);
        break;
    case CollectionMode::None:
        // Nothing is read; the crawler finds no page left.
        crawlListing(1);
        break;
    }
    return true;
}

void Collector::addSingleProduct(const std::string& address) {
    const std::optional<std::string> bytes =
        host_.pages.productPage(address, host_.pump, cancellation_.get());
    if (cancelled())
        return;
    // No answer came: the address may be right, the network is what failed.
    if (!bytes) {
        log("  无法打开该地址：网络不通、超时或服务器没有答复，请检查网络后再试！\r\n"_gbk);
        return;
    }
    const std::string page = PageText(*bytes);
    const std::string offerId = TextBetween(page, "offer_id:\"", "\",");
    std::string title;
    if (!TrimSpaces(offerId).empty()) {
        title = TextBetween(page, "<title>", "</title>");
        if (title.empty())
            title = TextBetween(page, "<title >", "</title>");
    }
    if (TrimSpaces(offerId).empty() || TrimSpaces(title).empty()) {
        log("  地址输入不正确，未识别到宝贝！\r\n"_gbk);
        log(ProductAddressForms());
        return;
    }
    std::vector<ProductListRow> rows = withoutRepeats({{title, "", address, offerId}});
    if (rows.empty())
        return;
    list_.append(std::move(rows));
    showRowCount();
}

void Collector::addShop(const std::string& address) {
    const std::string rejected = "  店铺地址输入不正确，未识别到宝贝！\r\n"_gbk;
    // https:// and an address without its final "/" name the same shop.
    crawl_.shopHost = ShopHostOf(address);
    if (crawl_.shopHost.empty() || crawl_.shopHost == server_.detailHost ||
        crawl_.shopHost == server_.tmallDetailHost) {
        log(rejected);
        log(ShopAddressForms());
        return;
    }
    const std::string shopPage = "http://" + crawl_.shopHost + "/page/offerlist.htm";
    const FetchedPage first = fetchPage(shopPage);
    if (cancelled())
        return;
    const std::string page = PageText(first.bytes);
    if (page.empty()) {
        log(rejected);
        return;
    }
    const ListingCounts counts = ReadCounts(
        ShopCounts, page, first.inBrowser, [this] { return otherForm(); },
        [this, &shopPage] { return directPage(shopPage); });
    if (cancelled())
        return;
    log("  共搜索到："_gbk + counts.count + " 个商品\r\n"_gbk);
    if (text::ReadNumber(counts.pages) == 0 && counts.zeroMarker == "0") {
        log("  该分类未识别到宝贝！\r\n"_gbk);
        return;
    }
    startCrawl(CollectionMode::Shop, counts.pages);
}

void Collector::addCategory(const std::string& address) {
    // Later markers override earlier ones.
    if (Contains(address, "scid=")) {
        crawl_.kind = 1;
        crawl_.key = TrimSpaces(TextBetween(address, "&scid=", "&"));
    }
    if (Contains(address, "catId=")) {
        crawl_.kind = 2;
        crawl_.key = TrimSpaces(TextBetween(address, "&catId=", "&"));
    }
    if (Contains(address, "category-")) {
        crawl_.kind = 2;
        crawl_.key = TrimSpaces(TextBetween(address, "category-", "."));
    }
    if (Contains(address, "offerlist_") || Contains(address, "keywords=")) {
        crawl_.kind = 3;
        crawl_.key = TrimSpaces(address);
    }
    if (crawl_.key.empty()) {
        log("  分类地址输入不正确，未识别到宝贝！\r\n"_gbk);
        log(CategoryAddressForms());
        return;
    }
    const FetchedPage first = fetchPage(address);
    if (cancelled())
        return;
    const std::string page = PageText(first.bytes);
    if (page.empty()) {
        log("  店铺地址输入不正确，未识别到宝贝！1\r\n"_gbk);
        return;
    }
    crawl_.shopHost = ShopHostOf(address);
    const ListingCounts counts = ReadCounts(
        CategoryCounts, page, first.inBrowser, [this] { return otherForm(); },
        [this, &address] { return directPage(address); });
    if (cancelled())
        return;
    log("  共搜索到："_gbk + counts.count + " 个商品\r\n"_gbk);
    if (text::ReadNumber(counts.pages) == 0 && counts.zeroMarker == "0") {
        log("  该分类未识别到宝贝！\r\n"_gbk);
        return;
    }
    startCrawl(CollectionMode::List, counts.pages);
}

void Collector::startCrawl(CollectionMode mode, std::string pages) {
    // A listing whose page count cannot be read is one page.
    if (text::ReadNumber(pages) == 0)
        pages = "1";
    log("  宝贝页码从第 1 页到第  "_gbk + pages + "  页下载，总页码数是 "_gbk + pages +
        " 页！\r\n"_gbk);
    crawl_.mode = mode;
    crawl_.pageTotal = text::ReadNumber(pages);
    crawl_.pagesRead = 0;
    // 停止 while the first page loaded: none of the listing's pages is read.
    if (endOnStop())
        return;
    crawlListing(1);
}

} // namespace collect
