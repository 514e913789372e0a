/*
 * Turns a fetch status into the GBK text shown to the user and into the name stored in the
 * catalogue, and turns that name back into a status.
 */
#include "catalogue/CatalogueEntry.h"

#include "text/Gbk.h"

namespace catalogue {

using namespace text::literals;

std::string StatusText(FetchStatus status) {
    switch (status) {
    case FetchStatus::Listed:
        return "正常"_gbk;
    case FetchStatus::Delisted:
        return "下架"_gbk;
    case FetchStatus::Missing:
        return "无此商品"_gbk;
    case FetchStatus::Failed:
        break;
    }
    // Reached for Failed and for any value outside the four enumerators, so every status yields
    // some text.
    return "获取失败"_gbk;
}

std::string StatusText(FetchStatus status, const std::string& failure) {
    if (status != FetchStatus::Failed || failure.empty())
        return StatusText(status);
    // Only a failed fetch with a known cause gets the cause in full-width brackets, so Failed with
    // "网络不通" gives "获取失败（网络不通）".
    return StatusText(status) + "（"_gbk + failure + "）"_gbk;
}

const char* StatusName(FetchStatus status) {
    switch (status) {
    case FetchStatus::Listed:
        return "listed";
    case FetchStatus::Delisted:
        return "delisted";
    case FetchStatus::Missing:
        return "missing";
    case FetchStatus::Failed:
        break;
    }
    return "failed";
}

FetchStatus StatusFromName(const std::string& name) {
    if (name == "listed")
        return FetchStatus::Listed;
    if (name == "delisted")
        return FetchStatus::Delisted;
    if (name == "missing")
        return FetchStatus::Missing;
    // Any other name, an empty one included, reads as Failed, so StatusName followed by
    // StatusFromName returns each status unchanged.
    return FetchStatus::Failed;
}

} // namespace catalogue
