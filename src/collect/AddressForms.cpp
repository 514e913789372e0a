/*
 * Finds the host part of a marketplace address and supplies the GBK log lines that list the
 * accepted address forms. ShopHostOf searches a lowercase copy so the scheme matches in any letter
 * case, but cuts the host out of the text as given.
 */
#include "collect/AddressForms.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

namespace collect {

using namespace text::literals;

std::string ShopHostOf(std::string_view address) {
    const std::string lower = text::ToLowerAscii(address);
    std::size_t start = std::string::npos;
    for (std::string_view scheme : {"http://", "https://"}) {
        const std::size_t at = lower.find(scheme);
        if (at != std::string::npos && (start == std::string::npos || at < start))
            start = at + scheme.size();
    }
    if (start == std::string::npos)
        return {};
    // Positions found in the lowercase copy are used on the original text from here on.
    const std::size_t end = address.find_first_of("/?#", start);
    return text::TrimSpaces(address.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string ProductAddressForms() {
    return "  可识别的宝贝地址：http://detail.1688.com/offer/数字.html（https:// 也可以）\r\n"_gbk;
}

std::string ShopAddressForms() {
    return "  可识别的店铺地址：http://店铺名.1688.com/ 或 https://店铺名.1688.com（末尾的“/”可有可无）\r\n"_gbk;
}

std::string CategoryAddressForms() {
    return "  可识别的分类地址：店铺中含 scid=、catId=、category-、offerlist_ 或 keywords= 的列表页地址（http:// 或 https://）\r\n"_gbk;
}

} // namespace collect
