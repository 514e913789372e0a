#pragma once
// Small listing pages in each of the four layouts, in the form the hidden browser serialises
// them (the first two with upper-case tag names, unquoted simple attributes and CR LF before
// block elements). Each product is {identifier, name, price}; an empty price leaves the price
// block out.

#include "text/Gbk.h"

#include <string>
#include <vector>

namespace collect::fixtures {

struct Product {
    std::string id;
    std::string name; // UTF-8
    std::string price;
};

inline std::string PriceBlock(const std::string& price) {
    return price.empty() ? "" : "<DIV class=price><SPAN>￥</SPAN> <EM>" + price + "</EM></DIV>";
}

// "普通": the title block, then the attributes block on a line of its own.
inline std::string OrdinaryPage(const std::vector<Product>& products,
                                const std::string& tail = "") {
    std::string page = "<HTML><HEAD><TITLE>店铺</TITLE></HEAD>\r\n<BODY>\r\n<UL class=offer-list>";
    for (const Product& p : products) {
        page += "\r\n<LI>\r\n<DIV class=title><A title=\"" + p.name +
                "\" href=\"http://detail.1688.com/offer/" + p.id + ".html\" target=_blank>" +
                p.name + "</A></DIV>\r\n<DIV class=attributes>" + PriceBlock(p.price) +
                "</DIV></LI>";
    }
    return text::Utf8ToGbk(page + "</UL>" + tail + "\r\n</BODY></HTML>");
}

// "旺铺": the title class on the link itself, followed by a space.
inline std::string WangpuPage(const std::vector<Product>& products) {
    std::string page = "<HTML><HEAD><TITLE>旺铺</TITLE></HEAD>\r\n<BODY>\r\n<UL class=offers>";
    for (const Product& p : products) {
        page += "\r\n<LI>\r\n<P><A class=title title=\"" + p.name +
                "\" href=\"http://detail.1688.com/offer/" + p.id + ".html\" target=_blank>" +
                p.name + "</A></P>\r\n<DIV class=attributes>" + PriceBlock(p.price) + "</DIV></LI>";
    }
    return text::Utf8ToGbk(page + "</UL>\r\n</BODY></HTML>");
}

// "店铺街": lower-case tags, quoted attributes, LF line ends.
inline std::string ShopStreetPage(const std::vector<Product>& products) {
    std::string page = "<html><head><title>店铺街</title></head>\n<body>\n<ul class=\"list\">";
    for (const Product& p : products) {
        page += "\n<li>\n<div class=\"image\">\n  <a href=\"http://detail.1688.com/offer/" + p.id +
                ".html\" title=\"" + p.name +
                "\" target=\"_blank\"><img src=\"a.jpg\"></a>\n</div>";
        if (!p.price.empty())
            page += "\n<div class=\"price\"><span class=\"yen\">&yen;</span>\n        \t<em>" +
                    p.price + "</em></div>";
        page += "\n</li>";
    }
    return text::Utf8ToGbk(page + "\n</ul>\n</body></html>");
}

// "新天猫": the identifier is the "id" parameter of the item address; `amp` puts "&" after it.
inline std::string NewTmallPage(const std::vector<Product>& products, bool amp = true) {
    std::string page = "<html><head><title>天猫</title></head>\n<body>\n<div class=\"items\">";
    for (const Product& p : products) {
        page += "\n<dl class=\"item\"><dd class=\"detail\"><a class=\"item-name\" data-spm=\"d1\" "
                "href=\"http://detail.tmall.com/item.htm?id=" +
                p.id + (amp ? "&rn=7f3" : "") + "\" target=\"_blank\">" + p.name + "</a>";
        page += "<div class=\"cprice-area\">" + PriceBlock(p.price) + "</div></dd></dl>";
    }
    return text::Utf8ToGbk(page + "\n</div>\n</body></html>");
}

} // namespace collect::fixtures
