#pragma once
// Reads one product's productInfo object (the JSON operations' answer) into the same record an
// offer.get answer gives, so rows, rules, pictures and both package types work unchanged:
//
//   subject            subject (cleaned like an offer's subject)
//   amount             saleInfo.amountOnSale
//   productUnitWeight  shippingInfo.unitWeight
//   retailPrice        saleInfo.retailPrice, else saleInfo.consignPrice, else the lowest
//                      saleInfo.priceRanges[].price, else the lowest skuInfos[].price
//   type 4             priceRangeText from saleInfo.priceRanges[] (startQuantity,,price;),
//                      the unit from saleInfo.unit, featureText from attributes[]
//                      (attributeID -> value), skuText from skuInfos[] (their attributes[]'
//                      attributeID/attributeValue pairs, specId, price, retailPrice,
//                      amountOnSale, saleCount 0), skuPicsText from the SKU attributes that carry
//                      skuImageUrl, postCategryId <- categoryID, sendGoodsId <-
//                      shippingInfo.sendGoodsAddressId, freightTemplateId <-
//                      shippingInfo.freightTemplateID, amountOnSale <- saleInfo.amountOnSale,
//                      skuTradeFlag "1" when saleInfo.quoteType is 1
//
// Numbers are written with the digits the answer gave them; texts are turned into GBK.

#include "package/OfferRecord.h"
#include "rules/PriceRule.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace package {

// Where a relative picture path of the JSON answers lives.
inline constexpr char kProductPictureHost[] = "https://cbu01.alicdn.com/";

// Every field of the record except description and pictureList; `prices` turns every price as
// MapOffer's does.
OfferRecord MapProductInfo(const nlohmann::json& product, const std::string& offerId,
                           int packageType, const rules::PriceRule& prices = {});

// The retail price before the price rule: the first of the fallbacks above that has one.
std::string ProductInfoRetailPrice(const nlohmann::json& product);

// The main pictures' addresses (GBK) in order: image.images[], a relative path put below
// kProductPictureHost.
std::vector<std::string> ProductInfoPictures(const nlohmann::json& product);

// The description as the answer gives it, in GBK, not yet cleaned.
std::string ProductInfoDescription(const nlohmann::json& product);

} // namespace package
