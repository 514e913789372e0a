/*
 * Serves the simulated marketplace's product pages, shop and category listing pages and lock page
 * on an httplib server. RegisterMarketPages puts the options into one shared, const MarketPages
 * object; the listing routes pass each request to its shopPage or categoryPage. Those build a
 * ListingPageSpec from the options, the page number and the Host header, and render it with
 * ListingPageHtml. ListingProducts makes the products of one page, with ids built from a prefix
 * and a four-digit index. No handler changes the options, so the handlers share them without a
 * lock.
 */
#include "simulator/MarketPages.h"

#include <cstdlib>
#include <memory>

namespace simulator {
namespace {

constexpr const char* kHtml = "text/html; charset=gbk";

// atoi gives 0 for text that is not a number, so "abc", "0" and "-2" all fall back to page 1.
int PageNumber(const httplib::Request& request) {
    const int number =
        request.has_param("pageNum") ? std::atoi(request.get_param_value("pageNum").c_str()) : 1;
    return number > 0 ? number : 1;
}

// Rounds up: 25 products at 10 a page gives (25 + 9) / 10 = 3. Given text wins even with no
// products; otherwise zero or fewer products give an empty text, which means no page count marker.
std::string PageCountText(int products, int pageSize, const std::string& given) {
    if (!given.empty())
        return given;
    if (products <= 0)
        return {};
    return std::to_string((products + pageSize - 1) / pageSize);
}

// The category key of a /search.htm address: "keywords" (whose value runs up to a "?" that a
// page address appends), then "catId", then "scid".
std::string SearchKey(const httplib::Request& request) {
    if (request.has_param("keywords")) {
        const std::string keywords = request.get_param_value("keywords");
        // With no "?", find returns npos and substr keeps the whole value; "103?pageNum=2" gives
        // "103".
        return keywords.substr(0, keywords.find('?'));
    }
    if (request.has_param("catId"))
        return request.get_param_value("catId");
    return request.get_param_value("scid");
}

class MarketPages {
public:
    explicit MarketPages(MarketPagesOptions options) : options_(std::move(options)) {}

    void shopPage(const httplib::Request& request, httplib::Response& response) const {
        const int page = PageNumber(request);
        ListingPageSpec spec;
        spec.layout = options_.shopLayout;
        // Only a 旺铺 shop gets its own markers; every other shop layout shows "offer-count".
        spec.markers =
            spec.layout == PageLayout::Wangpu ? CountMarkers::WangpuShop : CountMarkers::OfferCount;
        // The links on the page use the host the client asked for, so following them comes back to
        // this server.
        spec.host = request.get_header_value("Host");
        // Shop ids are "5200" plus the four-digit index: page 2 of 45 products at 20 a page gives
        // 52000021 to 52000040.
        spec.products = ListingProducts("5200", options_.shopProducts, options_.shopPageSize, page);
        spec.productCount = std::to_string(options_.shopProducts);
        spec.pageCount =
            PageCountText(options_.shopProducts, options_.shopPageSize, options_.shopPageCountText);
        spec.doctype = options_.shopDoctype;
        response.set_content(ListingPageHtml(spec), kHtml);
    }

    void categoryPage(const std::string& key, const httplib::Request& request,
                      httplib::Response& response) const {
        // The lookup comes first, so an unknown key gets 404 whatever else the request carries.
        const MarketCategory* category = find(key);
        const std::string host = request.get_header_value("Host");
        if (!category) {
            response.status = 404;
            response.set_content("<html><body>404</body></html>", kHtml);
            return;
        }
        if (category->locked) {
            response.set_redirect(options_.securityAddress.empty()
                                      ? "http://" + host + "/sec/query.htm?smApp=offerlist"
                                      : options_.securityAddress);
            return;
        }
        const int page = PageNumber(request);
        ListingPageSpec spec;
        spec.layout = category->layout;
        // Category pages never use the 旺铺 shop markers: 普通 and 旺铺 show "offer-count", 店铺街 and 新天猫
        // show the search result count.
        spec.markers = spec.layout == PageLayout::Ordinary || spec.layout == PageLayout::Wangpu
                           ? CountMarkers::OfferCount
                           : CountMarkers::SearchResult;
        spec.host = host;
        // Category 101, page 3, at 10 a page starts at n = 21 and stops at 25, giving ids 61010021
        // to 61010025.
        spec.products = ListingProducts("6" + key, category->products, category->pageSize, page,
                                        category->noPriceEvery, category->noAmpEvery);
        spec.productCount = std::to_string(category->products);
        // With the marker switched off, pageCount stays empty even when pageCountText is set.
        if (category->pageCountMarker)
            spec.pageCount =
                PageCountText(category->products, category->pageSize, category->pageCountText);
        if (category->recommended)
            spec.afterPager = ListingProducts("9" + key, 4, 4, 1);
        spec.padTo = category->padTo;
        spec.doctype = category->doctype;
        response.set_content(ListingPageHtml(spec), kHtml);
    }

private:
    // A linear search in which the first category with the key wins.
    const MarketCategory* find(const std::string& key) const {
        for (const MarketCategory& category : options_.categories) {
            if (category.key == key)
                return &category;
        }
        return nullptr;
    }

    const MarketPagesOptions options_;
};

} // namespace

std::vector<MarketCategory> DefaultMarketCategories() {
    auto category = [](std::string key, PageLayout layout, int products, int pageSize) {
        MarketCategory c;
        c.key = std::move(key);
        c.layout = layout;
        c.products = products;
        c.pageSize = pageSize;
        return c;
    };
    std::vector<MarketCategory> categories = {category("101", PageLayout::Ordinary, 25, 10),
                                              category("102", PageLayout::Wangpu, 16, 10),
                                              category("103", PageLayout::ShopStreet, 12, 8),
                                              category("104", PageLayout::NewTmall, 10, 10),
                                              category("105", PageLayout::ShopStreet, 0, 10),
                                              category("106", PageLayout::Ordinary, 60, 60),
                                              category("107", PageLayout::ShopStreet, 8, 20),
                                              category("lock", PageLayout::Ordinary, 0, 10)};
    // These indices follow the order of the list above, so reordering that list moves these
    // switches onto other categories.
    categories[0].recommended = true;
    categories[2].noPriceEvery = 4;
    categories[3].noAmpEvery = 5;
    categories[5].padTo = 5 * 1024 * 1024;
    categories[6].pageCountMarker = false;
    categories[7].locked = true;
    return categories;
}

std::vector<ListedProduct> ListingProducts(const std::string& idPrefix, int total, int pageSize,
                                           int pageNumber, int noPriceEvery, int noAmpEvery) {
    std::vector<ListedProduct> products;
    // The product number of the page's first row is computed in long long so a huge page number
    // cannot overflow: page 3 at 10 a page gives 21.
    const long long first = static_cast<long long>(pageNumber - 1) * pageSize + 1;
    // Stops at the end of the page or at the last product, so a page past the end gives an empty
    // list.
    for (long long n = first; n < first + pageSize && n <= total; ++n) {
        std::string index = std::to_string(n);
        // Pads to four digits: 7 becomes "0007"; 12345 stays as it is.
        index.insert(0, index.size() < 4 ? 4 - index.size() : 0, '0');
        ListedProduct product;
        product.id = idPrefix + index;
        product.name = ProductName(product.id);
        // n counts across the whole listing, not within the page: with every 4th, products 4, 8
        // and 12 of category 103 have no price.
        if (noPriceEvery <= 0 || n % noPriceEvery != 0)
            product.price = ProductPrice(product.id);
        product.ampAfterId = noAmpEvery <= 0 || n % noAmpEvery != 0;
        products.push_back(std::move(product));
    }
    return products;
}

void RegisterMarketPages(httplib::Server& server, MarketPagesOptions options) {
    // Each route's lambda holds a copy of the shared pointer, so the pages live as long as the
    // server keeps the handlers.
    auto pages = std::make_shared<const MarketPages>(std::move(options));
    server.Get(R"(/offer/(\d+)\.html)",
               [](const httplib::Request& request, httplib::Response& response) {
                   response.set_content(ProductPageHtml(request.matches[1]), kHtml);
               });
    server.Get("/page/offerlist.htm",
               [pages](const httplib::Request& request, httplib::Response& response) {
                   pages->shopPage(request, response);
               });
    // Matches /page/offerlist_103.htm, /page/category-103.htm and /search/keywords=103; the key
    // cannot contain "/" or ".", so the ".htm" ending is left outside it.
    server.Get(R"(/(?:page/offerlist_|page/category-|search/keywords=)([^/.]+)(?:\.htm)?)",
               [pages](const httplib::Request& request, httplib::Response& response) {
                   pages->categoryPage(request.matches[1], request, response);
               });
    server.Get("/search.htm",
               [pages](const httplib::Request& request, httplib::Response& response) {
                   pages->categoryPage(SearchKey(request), request, response);
               });
    // Both paths serve the same page; the default redirect of a locked category goes to the first
    // one.
    for (const char* lockPath : {"/sec/query.htm", "/query.htm"}) {
        server.Get(lockPath, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(LockPageHtml(), kHtml);
        });
    }
}

} // namespace simulator
