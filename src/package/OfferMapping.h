#pragma once
// Reads one product's offer.get answer into an OfferRecord: the subject cleaned, the composite
// texts of the Alibaba business-assistant row (feature map, price ranges, SKU list, colour
// pictures) or of the Taobao Assistant row (SKU property list).
//
// Repeated elements are read first to last by removing each one after use, so the document is
// consumed; details and imageList are left for the description and picture steps.

#include "package/OfferRecord.h"
#include "rules/ForbiddenWords.h"
#include "rules/PriceRule.h"
#include "rules/TitleRules.h"
#include "xml/XmlDocument.h"

#include <string>
#include <string_view>

namespace package {

// Where the offer's fields stand in an offer.get answer.
inline constexpr std::string_view kAnswerPrefix = "rsp/Responses/Response/Result/result/toReturn";

// Replaces "&amp;", "amp;", "&apos;" and the characters * | < > ? that the package row and the
// picture names cannot carry.
std::string CleanSubject(std::string_view subject);

// The start quantity of a price range: the part before the first "-", or when that is empty the
// part after the last "≥" (empty when there is none).
std::string RangeStartQuantity(std::string_view range);

// Every field of the record except description and pictureList. packageType 4 fills the
// business-assistant fields, 5 the Taobao Assistant fields, any other type only the common ones.
// offerId keeps the list's ID; the business-assistant row writes "0" in its place.
//
// `prices` turns every price as it is read (the retail price, each SKU's price and retail
// price, each price range), so every text that holds a price agrees; the default rule leaves
// them all as the answer gives them.
OfferRecord MapOffer(xml::XmlDocument& document, const std::string& offerId, int packageType,
                     const rules::PriceRule& prices = {});

// The subject under the title rules, cleaned again of the characters a row cannot carry (the
// rules' own words may bring them in). An empty subject stays empty: it gives no row.
// With `forbidden` words, they leave the title too (see TitleRules::apply).
std::string RetitleSubject(std::string_view subject, const rules::TitleRules& titles,
                           const rules::ForbiddenWords* forbidden = nullptr);

} // namespace package
