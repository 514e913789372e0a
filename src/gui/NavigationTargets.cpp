/*
 * Keeps the seven navigation items in one table that is built on first use, and looks items up by
 * their number starting from one. The address placeholder for each collection mode sits beside the
 * table, with a check that recognises any of the three placeholder texts.
 */
#include "gui/NavigationTargets.h"

#include <array>

namespace gui {

using collect::CollectionMode;

namespace {

const std::array<NavigationTarget, kNavigationItemCount>& Targets() {
    // The static table is built once, on the first call. The entries' order gives the item numbers
    // 1 to 7. The exit entry has no banner and no page.
    static const std::array<NavigationTarget, kNavigationItemCount> kTargets = {{
        {"开始页面", ":/gui/nav/1.png", ":/gui/banner/1.png", "", MainPage::Start,
         CollectionMode::None, ""},
        {"单个采集", ":/gui/nav/2.png", ":/gui/banner/2.png",
         "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个",
         MainPage::Collect, CollectionMode::Single, "宝贝地址："},
        {"列表采集", ":/gui/nav/3.png", ":/gui/banner/3.png",
         "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集",
         MainPage::Collect, CollectionMode::List, "列表地址："},
        {"店铺采集", ":/gui/nav/4.png", ":/gui/banner/4.png",
         "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集",
         MainPage::Collect, CollectionMode::Shop, "店铺地址："},
        {"下载配置", ":/gui/nav/5.png", ":/gui/banner/5.png", "可以对采集的一些信息进行设置",
         MainPage::Settings, CollectionMode::None, ""},
        {"使用帮助", ":/gui/nav/6.png", ":/gui/banner/6.png", "", MainPage::Help,
         CollectionMode::None, ""},
        {"退出系统", ":/gui/nav/7.png", "", "", std::nullopt, CollectionMode::None, ""},
    }};
    return kTargets;
}

} // namespace

const NavigationTarget* FindNavigationTarget(int index) {
    if (index < 1 || index > kNavigationItemCount)
        return nullptr;
    // Item numbers start at 1, so index 3 reads kTargets[2], the list collection entry.
    return &Targets()[static_cast<std::size_t>(index - 1)];
}

QString StartBanner() {
    return Targets()[0].banner;
}

QString AddressPlaceholder(CollectionMode mode) {
    switch (mode) {
    case CollectionMode::List:
        return "请输入列表地址";
    case CollectionMode::Shop:
        return "请输入店铺地址";
    case CollectionMode::Single:
        return "请输入宝贝地址";
    case CollectionMode::None:
        break;
    }
    return {};
}

bool IsAddressPlaceholder(const QString& text) {
    // These texts must stay identical to those AddressPlaceholder returns, or this check stops
    // recognising them.
    return text == "请输入宝贝地址" || text == "请输入列表地址" || text == "请输入店铺地址";
}

} // namespace gui
