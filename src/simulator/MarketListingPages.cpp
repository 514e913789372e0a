/*
 * Generates listing pages in four layouts with three styles of count marker, along with names and
 * prices derived from a product id, a product detail page and an access-lock page. ListingPageHtml
 * builds a page in this order: head, count markers, an optional padding script, the product list,
 * the pager, and an optional list after the pager. The padding script and the per-product
 * furniture are sized so that the page grows to roughly padTo. The Ordinary and Wangpu layouts use
 * upper-case tags, unquoted attributes and CRLF; the others use lower-case tags, quoted attributes
 * and LF. Every non-ASCII literal is encoded in GBK.
 */
#include "simulator/MarketListingPages.h"

#include "text/Gbk.h"

#include <cstdlib>

namespace simulator {
namespace {

using namespace text::literals;

bool Serialised(PageLayout layout) {
    return layout == PageLayout::Ordinary || layout == PageLayout::Wangpu;
}

// Repeats `unit` until `length` bytes are reached (at least once when length > 0).
std::string Filler(const std::string& unit, std::size_t length) {
    std::string out;
    while (out.size() < length)
        out += unit;
    return out;
}

std::string OfferAddress(const std::string& host, const std::string& id) {
    return "http://" + host + "/offer/" + id + ".html";
}

// An empty price leaves out the price block. The furniture always follows the picture block. In
// the NewTmall layout the links go to an external detail address, and ampAfterId adds a query part
// joined with '&'.
std::string ProductBlock(const ListingPageSpec& spec, const ListedProduct& p,
                         const std::string& furniture) {
    const std::string address = OfferAddress(spec.host, p.id);
    switch (spec.layout) {
    case PageLayout::Ordinary:
        return "\r\n<LI class=offer-item>\r\n<DIV class=image><A href=\"" + address +
               "\" target=_blank><IMG alt=\"" + p.name + "\" src=\"http://" + spec.host + "/pic/" +
               p.id + ".jpg\"></A></DIV>" + furniture + "\r\n<DIV class=title><A title=\"" +
               p.name + "\" href=\"" + address + "\" target=_blank>" + p.name +
               "</A></DIV>\r\n<DIV class=attributes>" +
               (p.price.empty() ? std::string()
                                : "\r\n<DIV class=price><SPAN class=yen>￥</SPAN> <EM>"_gbk +
                                      p.price + "</EM></DIV>") +
               "</DIV></LI>";
    case PageLayout::Wangpu:
        return "\r\n<LI class=offer-item>\r\n<DIV class=image><A href=\"" + address +
               "\" target=_blank><IMG src=\"http://" + spec.host + "/pic/" + p.id +
               ".jpg\"></A></DIV>" + furniture + "\r\n<P><A class=title title=\"" + p.name +
               "\" href=\"" + address + "\" target=_blank>" + p.name +
               "</A></P>\r\n<DIV class=attributes>" +
               (p.price.empty()
                    ? std::string()
                    : "\r\n<DIV class=price><SPAN>￥</SPAN> <EM>"_gbk + p.price + "</EM></DIV>") +
               "</DIV></LI>";
    case PageLayout::ShopStreet:
        return "\n<li class=\"item\">\n<div class=\"image\">\n    <a href=\"" + address +
               "\" title=\"" + p.name + "\" target=\"_blank\"><img src=\"http://" + spec.host +
               "/pic/" + p.id + ".jpg\"></a>\n</div>" + furniture +
               (p.price.empty() ? std::string()
                                : "\n<div class=\"price\"><span class=\"yen\">&yen;</span>\n"
                                  "        \t<em>" +
                                      p.price + "</em></div>") +
               "\n</li>";
    case PageLayout::NewTmall:
        return "\n<dl class=\"item\" data-id=\"" + p.id +
               "\">\n<dt class=\"photo\"><a href=\"http://detail.tmall.com/item.htm?id=" + p.id +
               "\" target=\"_blank\"><img src=\"http://" + spec.host + "/pic/" + p.id +
               ".jpg\"></a></dt>" + furniture +
               "\n<dd class=\"detail\"><a class=\"item-name\" data-spm=\"d4918089\" "
               "href=\"http://detail.tmall.com/item.htm?id=" +
               p.id + (p.ampAfterId ? "&rn=5e9f0b" : "") + "\" target=\"_blank\">" + p.name +
               "</a>" +
               (p.price.empty() ? std::string()
                                : "\n<div class=\"cprice-area\"><span class=\"symbol\">￥</span> "
                                  "<em>"_gbk +
                                      p.price + "</em></div>") +
               "</dd>\n</dl>";
    }
    // Reached only by a layout value outside the four named ones.
    return {};
}

std::string CountMarkerHtml(const ListingPageSpec& spec) {
    std::string out;
    // Each marker appears only when its count string is non-empty.
    switch (spec.markers) {
    case CountMarkers::OfferCount:
        if (!spec.productCount.empty())
            out += "\r\n<DIV class=offer-count-bar>共 <EM class=\"offer-count\">"_gbk +
                   spec.productCount + "</EM>条"_gbk + "</DIV>";
        if (!spec.pageCount.empty())
            out += "\r\n<DIV class=page-info><EM class=page-count>" + spec.pageCount +
                   "</EM>页"_gbk + "</DIV>";
        break;
    case CountMarkers::WangpuShop:
        if (!spec.productCount.empty())
            out += "\r\n<DIV class=wp-info><A class=\"offerinfo_wplist\">" + spec.productCount +
                   "条</A></DIV>"_gbk;
        if (!spec.pageCount.empty())
            out +=
                "\r\n<DIV class=ui-page-s><B class=ui-page-s-len>" + spec.pageCount + "</B></DIV>";
        break;
    case CountMarkers::SearchResult:
        if (!spec.productCount.empty())
            out += "\n<div class=\"search-info\">共搜索到<em>"_gbk + spec.productCount +
                   "</span></em>个符合条件的产品</div>"_gbk;
        if (!spec.pageCount.empty())
            out += "\n<div class=\"page-info\">共<em class=\"page-count\">"_gbk + spec.pageCount +
                   "</em>页</div>"_gbk;
        break;
    }
    return out;
}

// The data-config attribute holds JSON with &quot; entities, and the line end before the pager
// follows the layout.
std::string Pager(const ListingPageSpec& spec) {
    const std::string block =
        "<div class=\"pagination\" data-config=\"{&quot;分页器&quot;:{&quot;"
        "style&quot;:&quot;simple&quot;}}\"><a href=\"#\">下一页</a></div>"_gbk;
    return (Serialised(spec.layout) ? "\r\n" : "\n") + block;
}

} // namespace

// Picks one of 7 names by the id modulo 7 and appends the id, so names stay distinct. Id 12 gives
// 12 % 7 = 5, the sixth name. An id that is not numeric parses as 0 and gets the first name.
std::string ProductName(const std::string& id) {
    static const std::vector<std::string> names = {"2013夏装新款 韩版修身雪纺连衣裙"_gbk,
                                                   "纯棉短袖T恤 男士圆领"_gbk,
                                                   "真皮女包 单肩斜挎"_gbk,
                                                   "儿童运动鞋 透气网面"_gbk,
                                                   "不锈钢保温杯 500ml"_gbk,
                                                   "蚕丝被 春秋被芯"_gbk,
                                                   "手机壳 硅胶 防摔"_gbk};
    const unsigned long long number = std::strtoull(id.c_str(), nullptr, 10);
    return names[number % names.size()] + " " + id;
}

std::string ProductPrice(const std::string& id) {
    const unsigned long long number = std::strtoull(id.c_str(), nullptr, 10);
    // Computed as (id × 37) % 20000 + 500, so prices run from 5.00 to 204.99. Id 41 gives 1517 +
    // 500 = 2017, which becomes "20.17".
    const unsigned long long cents = 500 + number * 37 % 20000;
    const std::string fraction = std::to_string(cents % 100);
    // A single-digit fraction is padded, so 5 cents becomes "05".
    return std::to_string(cents / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

std::string ListingPageHtml(const ListingPageSpec& spec) {
    const bool serialised = Serialised(spec.layout);
    const std::string eol = serialised ? "\r\n" : "\n";
    // AsLayout gives a doctype only to the layouts that are not serialised. Otherwise only With
    // adds one.
    const bool doctype =
        spec.doctype == Doctype::AsLayout ? !serialised : spec.doctype == Doctype::With;
    std::string head = (doctype ? "<!DOCTYPE html>" + eol : std::string()) +
                       (serialised ? "<HTML><HEAD><TITLE>阿里巴巴 诚信通店铺</TITLE>"_gbk + eol +
                                         "<META content=\"text/html; charset=gbk\" "
                                         "http-equiv=Content-Type></HEAD>" +
                                         eol + "<BODY>"
                                   : "<html><head><title>店铺 搜索结果</title>"_gbk + eol +
                                         "<meta charset=\"gbk\"></head>" + eol + "<body>");
    head += CountMarkerHtml(spec);

    // The page furniture: a script in the head and a property block in every product, sized
    // so that the page reaches padTo.
    const std::size_t blocks = spec.products.size() + spec.afterPager.size();
    std::size_t perProduct = 0;
    std::string script;
    if (spec.padTo > 0) {
        // The extra 512 bytes are an allowance for the closing parts. The product blocks are
        // measured without furniture.
        std::size_t base = head.size() + 512;
        for (const ListedProduct& p : spec.products)
            base += ProductBlock(spec, p, "").size();
        for (const ListedProduct& p : spec.afterPager)
            base += ProductBlock(spec, p, "").size();
        // If the page is already at least padTo, nothing is missing and no furniture is added.
        const std::size_t missing = spec.padTo > base ? spec.padTo - base : 0;
        // Two thirds of the missing bytes are spread over all the blocks, and the rest goes to the
        // script. With 90000 bytes missing and 6 blocks, each block gets 10000 and the script gets
        // 30000. With no blocks, everything goes to the script.
        perProduct = blocks > 0 ? missing * 2 / 3 / blocks : 0;
        // Filler rounds up and the script tags add bytes, so the page ends slightly over the
        // estimate.
        const std::size_t scriptLength = missing - perProduct * blocks;
        script = eol + (serialised ? "<SCRIPT type=text/javascript>" : "<script>") +
                 Filler("var _cfg={page:\"offerlist\",memberId:\"b2b-1623\",x:[1,2,3]};" + eol,
                        scriptLength) +
                 (serialised ? "</SCRIPT>" : "</script>");
    }
    const std::string furnitureUnit =
        serialised ? "\r\n<SPAN class=sku-prop>颜色：黑色 尺码：XL 库存：999</SPAN>"_gbk
                   : "\n<span class=\"sku-prop\">颜色：黑色 尺码：XL 库存：999</span>"_gbk;
    // Every block gets the same furniture, at least perProduct bytes. With padTo at 0 there is
    // neither furniture nor a script.
    const std::string furniture = perProduct > 0 ? Filler(furnitureUnit, perProduct) : "";

    std::string page = head + script;
    page += serialised ? eol + "<UL class=offer-list>" : eol + "<ul class=\"offer-list\">";
    for (const ListedProduct& p : spec.products)
        page += ProductBlock(spec, p, furniture);
    page += serialised ? eol + "</UL>" : eol + "</ul>";
    page += Pager(spec);
    // Products after the pager are wrapped in a recommendation block and get the same furniture.
    if (!spec.afterPager.empty()) {
        page += serialised ? eol + "<DIV class=recommend>猜你喜欢<UL>"_gbk
                           : eol + "<div class=\"recommend\">猜你喜欢<ul>"_gbk;
        for (const ListedProduct& p : spec.afterPager)
            page += ProductBlock(spec, p, furniture);
        page += serialised ? "</UL></DIV>" : "</ul></div>";
    }
    page += serialised ? eol + "</BODY></HTML>" : eol + "</body></html>";
    return page;
}

std::string ProductPageHtml(const std::string& id) {
    // Three forms of the markers, so that a product page in any of them is seen.
    static const char* const titleOpen[] = {"<title>", "<TITLE>", "<title >"};
    static const char* const titleClose[] = {"</title>", "</TITLE>", "</title>"};
    static const char* const offerKey[] = {"offer_id", "OFFER_ID", "Offer_Id"};
    // An id that is not numeric parses as 0 and gets the first form.
    const unsigned long long form = std::strtoull(id.c_str(), nullptr, 10) % 3;
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n" +
           std::string(titleOpen[form]) + ProductName(id) + titleClose[form] +
           "\n</head>\n<body>\n<script>\nvar iDetailConfig = {\n    " + offerKey[form] + ":\"" +
           id + "\",\n    unit:\"" + "件"_gbk + "\",\n    price:\"" + ProductPrice(id) +
           "\"\n};\n</script>\n<h1 class=\"d-title\">" + ProductName(id) +
           "</h1>\n</body>\n</html>\n";
}

// Returns the same fixed GBK page on every call.
std::string LockPageHtml() {
    return "<html><head><title>安全验证</title></head><body><div class=\"sec\">"
           "您的访问受到限制，请输入验证码后继续。</div></body></html>"_gbk;
}

} // namespace simulator
