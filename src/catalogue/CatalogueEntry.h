#pragma once
// One row of a product's history in the catalogue: what one fetch of the product found. Texts
// are GBK, like every text of the engine; the catalogue stores them as UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace catalogue {

// How a fetch of a product ended.
enum class FetchStatus {
    Listed,   // the product is on sale: "正常"
    Delisted, // the product exists but is not on sale: "下架"
    Missing,  // the marketplace knows no such product: "无此商品"
    Failed,   // no usable answer came: "获取失败", with its cause
};

struct SkuFact {
    std::string specId;
    std::string value; // the SKU's attribute values, joined by "/"
    std::string price;
    std::string stock; // the count that can be booked
    friend bool operator==(const SkuFact&, const SkuFact&) = default;
};

struct PictureFact {
    std::string address;
    std::string digest; // MD5 of the picture's bytes, lower-case hex; empty when not downloaded
    friend bool operator==(const PictureFact&, const PictureFact&) = default;
};

struct CatalogueEntry {
    std::string offerId;
    std::int64_t fetchedAt = 0; // seconds since 1970-01-01 UTC
    std::string sourceOperation = "offer.get";
    FetchStatus status = FetchStatus::Listed;
    // A failed fetch: the name of its cause as the run's failure line gives it ("网络不通", GBK);
    // empty otherwise.
    std::string failure;
    std::string cause; // what more is known: the failure's detail, the offer's status (GBK)
    std::string subject;
    std::string price;       // the row's price: the retail price of the answer
    std::string priceRanges; // "start quantity:price;" for every range, in answer order
    std::string amountOnSale;
    std::vector<SkuFact> skus;
    std::vector<PictureFact> pictures; // the main pictures, in answer order
    std::string descriptionDigest;     // MD5 of the cleaned description
    std::string packagePath;           // the package the product went into (GBK)
    friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

// "正常", "下架", "无此商品", "获取失败" (GBK).
std::string StatusText(FetchStatus status);
// The status with the failure's cause when there is one: "获取失败（网络不通）" (GBK).
std::string StatusText(FetchStatus status, const std::string& failure);
// The stored name of a status ("listed", "delisted", "missing", "failed") and back; an unknown
// name reads as failed.
const char* StatusName(FetchStatus status);
FetchStatus StatusFromName(const std::string& name);

} // namespace catalogue
