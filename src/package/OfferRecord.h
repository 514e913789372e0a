#pragma once
// The all-text record of one product, read from its offer.get answer.

#include <string>

namespace package {

struct OfferRecord {
    std::string offerId; // the list's ID column ("0" in type 4 rows)
    std::string subject;
    std::string amount;
    std::string productUnitWeight;
    // Type 4 (Alibaba business-assistant data)
    std::string featureText;
    std::string priceRangeText;
    std::string skuText;
    std::string skuPicsText;
    std::string amountOnSale;
    std::string postCategryId;
    std::string sendGoodsId;
    std::string freightTemplateId;
    std::string termOfferProcess;
    std::string skuTradeFlag;
    // Type 5 (Taobao Assistant CSV)
    std::string retailPrice;
    std::string skuPropsText;
    // Filled by the description and picture steps
    std::string description;
    std::string pictureList;
    // The operation whose answer filled the record ("offer.get", "alibaba.cross.productInfo").
    std::string sourceOperation;
};

} // namespace package
