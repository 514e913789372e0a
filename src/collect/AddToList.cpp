#include "collect/Collector.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

namespace collect {
namespace {

using namespace text::literals;
using text::PageText;
using text::TextBetween;
using text::TrimSpaces;

bool Contains(const std::string& text, std::string_view marker) {
    return text::FindExact(text, marker) != std::string::npos;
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
    cancellation_ = std::make_unique<net::Cancellation>();
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy_};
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
    const std::string page =
        PageText(host_.pages.productPage(address, host_.pump, cancellation_.get()));
    if (cancelled())
        return;
    const std::string offerId = TextBetween(page, "offer_id:\"", "\",");
    std::string title;
    if (!TrimSpaces(offerId).empty()) {
        title = TextBetween(page, "<title>", "</title>");
        if (title.empty())
            title = TextBetween(page, "<title >", "</title>");
    }
    if (TrimSpaces(offerId).empty() || TrimSpaces(title).empty()) {
        log("  地址输入不正确，未识别到宝贝！\r\n"_gbk);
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
    crawl_.shopHost = TrimSpaces(TextBetween(address, "http://", "/"));
    if (crawl_.shopHost.empty() || crawl_.shopHost == server_.detailHost ||
        crawl_.shopHost == server_.tmallDetailHost) {
        log(rejected);
        return;
    }
    const std::string page =
        PageText(browserPageFetch("http://" + crawl_.shopHost + "/page/offerlist.htm"));
    if (cancelled())
        return;
    if (page.empty()) {
        log(rejected);
        return;
    }
    const std::string wangpuCount = TrimSpaces(TextBetween(page, "erinfo_wplist\">", "条</a>"_gbk));
    std::string count = TrimSpaces(TextBetween(page, "offer-count\">", "</em>条"_gbk));
    if (count.empty())
        count = wangpuCount;
    log("  共搜索到："_gbk + count + " 个商品\r\n"_gbk);

    std::string pages = TextBetween(page, "<em class=page-count>", "</em>页"_gbk);
    if (pages.empty())
        pages = TextBetween(page, "<b class=ui-page-s-len>", "</b>");
    if (pages.empty())
        pages = TextBetween(page, "<em class=\"page-count\">", "</em>页"_gbk);
    if (text::ReadNumber(pages) == 0 && wangpuCount == "0") {
        log("  该分类未识别到宝贝！\r\n"_gbk);
        return;
    }
    startCrawl(CollectionMode::Shop, pages);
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
        return;
    }
    const std::string page = PageText(browserPageFetch(address));
    if (cancelled())
        return;
    if (page.empty()) {
        log("  店铺地址输入不正确，未识别到宝贝！1\r\n"_gbk);
        return;
    }
    crawl_.shopHost = TrimSpaces(TextBetween(address, "http://", "/"));
    const std::string searchCount =
        TrimSpaces(TextBetween(page, "共搜索到<em>"_gbk, "</span></em>个符合条件的产品"_gbk));
    std::string count = TrimSpaces(TextBetween(page, "offer-count\">", "</em>条"_gbk));
    if (count.empty())
        count = searchCount;
    log("  共搜索到："_gbk + count + " 个商品\r\n"_gbk);

    std::string pages = TextBetween(page, "<em class=page-count>", "</em>页"_gbk);
    if (pages.empty())
        pages = TextBetween(page, "<em class=\"page-count\">", "</em>页"_gbk);
    if (text::ReadNumber(pages) == 0 && searchCount == "0") {
        log("  该分类未识别到宝贝！\r\n"_gbk);
        return;
    }
    startCrawl(CollectionMode::List, pages);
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
    crawlListing(1);
}

} // namespace collect
