/*
 * Answers the gateway's JSON product operations and the pushed-list operation on an httplib
 * server. ProductInfoJson turns a catalogue offer's XML answer into the productInfo JSON by way of
 * ProductInfoOf and its SKU and attribute helpers. Every request goes first through refusalOf,
 * which records it and checks key, signature, permission, member token and frequency in that
 * order. Its code, if any, becomes a 400/401 body through Refuse. After that, an operation-level
 * failure goes through Fail. The pushed set and the request log are shared between server threads
 * under mutex_.
 */
#include "simulator/ProductInfoGateway.h"

#include "simulator/Catalogue.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
#include <map>
#include <regex>
#include <thread>

namespace simulator {
namespace {

using nlohmann::json;

bool Digits(const std::string& text) {
    // Allowing fewer than 19 digits keeps std::stoull in Id from overflowing, since 18 nines fit
    // easily in 64 bits.
    return !text.empty() && text.size() < 19 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// An id as a JSON number when it is one, else as a string.
json Id(const std::string& text) {
    // For example, "123" becomes the number 123, while "12a", an empty string or a 19-digit id
    // stay strings.
    return Digits(text) ? json(std::stoull(text)) : json(text);
}

// Gets the lowest quantity of a price range. For example, "3-9" gives "3" and "≥10" gives "10". A
// leading dash or no recognised form gives an empty string, which Id then leaves as "".
std::string StartQuantity(const std::string& range) {
    const std::size_t dash = range.find('-');
    if (dash != std::string::npos && dash > 0)
        return range.substr(0, dash);
    const std::string atLeast = "≥";
    const std::size_t at = range.rfind(atLeast);
    return at == std::string::npos ? std::string() : range.substr(at + atLeast.size());
}

// A SKU of the JSON form: its attribute pairs, then the numbers of the offer's element.
json Sku(json attributes, const pugi::xml_node& element) {
    json sku = {{"attributes", std::move(attributes)},
                {"specId", element.child_value("specId")},
                {"amountOnSale", Id(element.child_value("canBookCount"))}};
    // Price fields are added only when the element has them, so a SKU without a retail price
    // carries no retailPrice key.
    for (const char* price : {"price", "retailPrice"})
        if (*element.child_value(price) != '\0')
            sku[price] = element.child_value(price);
    return sku;
}

json Attribute(const pugi::xml_node& element, const std::map<std::string, std::string>& pictures) {
    const std::string value = element.child_value("value");
    json attribute = {{"attributeID", Id(element.child_value("fid"))}, {"attributeValue", value}};
    // A SKU attribute gets a picture when its value equals the element name of a colour picture
    // collected from skuPics.
    if (const auto found = pictures.find(value); found != pictures.end())
        attribute["skuImageUrl"] = found->second;
    return attribute;
}

json ProductInfoOf(const pugi::xml_node& offer) {
    std::map<std::string, std::string> colourPictures;
    // Picture groups are flattened into one map from element name to picture text. A repeated name
    // keeps the last picture.
    for (pugi::xml_node group : offer.child("skuPics").children())
        for (pugi::xml_node colour : group.children())
            colourPictures[colour.name()] = colour.child_value();

    json attributes = json::array();
    for (pugi::xml_node feature : offer.children("productFeatureList"))
        attributes.push_back({{"attributeID", Id(feature.child_value("fid"))},
                              {"value", feature.child_value("value")}});
    json ranges = json::array();
    for (pugi::xml_node range : offer.children("priceRanges"))
        ranges.push_back({{"startQuantity", Id(StartQuantity(range.child_value("range")))},
                          {"price", range.child_value("price")}});
    json skus = json::array();
    // A skuArray group with children gives one SKU per child, with the group's attribute first and
    // the child's second. Without children, the group itself is one SKU with a single attribute.
    for (pugi::xml_node group : offer.children("skuArray")) {
        const json outer = Attribute(group, colourPictures);
        if (group.child("children")) {
            for (pugi::xml_node child : group.children("children"))
                skus.push_back(Sku({outer, Attribute(child, colourPictures)}, child));
        } else {
            skus.push_back(Sku({outer}, group));
        }
    }
    json images = json::array();
    for (pugi::xml_node image : offer.children("imageList"))
        images.push_back(image.child_value("originalImageURI"));

    json saleInfo = {
        {"amountOnSale", Id(offer.child_value("amount"))},
        {"unit", offer.child_value("unit")},
        {"priceRanges", std::move(ranges)},
        {"quoteType", std::string(offer.child_value("isSkuTradeSupported")) == "true" ? 1 : 0}};
    if (const std::string retail = offer.child("retailPrice").child_value("amount");
        !retail.empty())
        saleInfo["retailPrice"] = retail;
    return {{"productID", Id(offer.child_value("offerId"))},
            {"subject", offer.child_value("subject")},
            {"description", offer.child_value("details")},
            {"categoryID", Id(offer.child_value("postCategryId"))},
            {"attributes", std::move(attributes)},
            {"image", {{"images", std::move(images)}}},
            {"skuInfos", std::move(skus)},
            {"saleInfo", std::move(saleInfo)},
            {"shippingInfo",
             {{"unitWeight", std::stod(offer.child_value("productUnitWeight"))},
              {"sendGoodsAddressId", Id(offer.child_value("sendGoodsId"))},
              {"freightTemplateID", Id(offer.child_value("freightTemplateId"))}}},
            {"status", "published"}};
}

std::string GatewayMessage(const std::string& code) {
    static const std::map<std::string, std::string> messages = {
        {"gw.AppKeyNotFound", "AppKey is not found"},
        {"gw.SignatureInvalid", "Signature is invalid"},
        {"gw.SignatureMissing", "Signature is missing"},
        {"gw.APIACLDecline", "AppKey is not allowed(acl)"},
        {"gw.QosAppFrequencyLimit", "App call frequency is over the limit"},
        {"401", "Request need user authorized"},
        {"401.expired", "The specified access token is invalid or expired"},
    };
    const auto found = messages.find(code);
    // Codes without a message are echoed as their own message.
    return found == messages.end() ? code : found->second;
}

void Refuse(httplib::Response& response, const std::string& code) {
    // Any code starting with 401 becomes status 401 with error_code "401". So "401.expired"
    // differs from "401" only in its message.
    const bool token = code.rfind("401", 0) == 0;
    response.status = token ? 401 : 400;
    response.set_content(json{{"error_code", token ? "401" : code},
                              {"error_message", GatewayMessage(code)},
                              {"request_id", "0"}}
                             .dump(),
                         "application/json");
}

void Fail(httplib::Response& response, const std::string& code, const std::string& message) {
    // The status is left unset here, unlike Refuse, so the failure travels in the body.
    response.set_content(json{{"success", false}, {"code", code}, {"message", message}}.dump(),
                         "application/json");
}

// Only ASCII letters change, which is all a hex digest needs before it is compared with the sent
// signature.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The setting's name of an operation ("alibaba.cross.productInfo" -> "cross.productInfo").
std::string SettingOf(const std::string& operation) {
    if (operation == "alibaba.product.get")
        return "product.get";
    // Strips the "alibaba." prefix. For example, "alibaba.cpsMedia.productInfo" becomes
    // "cpsMedia.productInfo", which is the form used in ProductInfoOptions::declined.
    return operation.substr(std::string("alibaba.").size());
}

// Each operation names its product id parameter differently: productID, productId or offerId.
std::string ProductParameter(const std::string& operation) {
    if (operation == "alibaba.product.get")
        return "productID";
    if (operation == "alibaba.cross.productInfo")
        return "productId";
    return "offerId";
}

} // namespace

std::string ProductInfoJson(const std::string& offerId, const std::string& host,
                            const std::string& secureHost) {
    // OfferAnswer supplies the offer.get XML text for the id, with the host values passed on.
    std::string answer = OfferAnswer(offerId, host, secureHost);
    // Some answers are GBK, declared so: read every one as UTF-8.
    if (answer.find("encoding=\"GB2312\"") != std::string::npos)
        answer = text::GbkToUtf8(answer);
    // The colour pictures sit under elements named by the feature id ("<3216>"), which a
    // strict parser refuses: give them a name it takes.
    answer = std::regex_replace(answer, std::regex("<(/?)([0-9])"), "<$1_$2");
    // If the XML or the path does not load, offer is an empty node, and every child_value read in
    // ProductInfoOf yields an empty string.
    pugi::xml_document document;
    document.load_buffer(answer.data(), answer.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node offer =
        document.first_element_by_path("rsp/Responses/Response/Result/result/toReturn");
    return ProductInfoOf(offer).dump();
}

ProductInfoGateway::ProductInfoGateway(MarketplaceOptions market, ProductInfoOptions options,
                                       const MemberAuthorisation* authorisation)
    : market_(std::move(market)), options_(std::move(options)), authorisation_(authorisation) {}

// For both routes, matches[1] is the operation name and matches[2] is the app key that refusalOf
// and the handlers read.
void ProductInfoGateway::registerRoutes(httplib::Server& server) {
    server.Post(
        R"(/openapi/param2/1/com\.alibaba\.product/)"
        R"((alibaba\.product\.get|alibaba\.cross\.productInfo|alibaba\.cpsMedia\.productInfo)/(.*))",
        [this](const httplib::Request& request, httplib::Response& response) {
            handleProduct(request, response);
        });
    server.Post(R"(/openapi/param2/1/com\.alibaba\.product\.push/)"
                R"((alibaba\.cross\.syncProductListPushed)/(.*))",
                [this](const httplib::Request& request, httplib::Response& response) {
                    handlePush(request, response);
                });
}

std::vector<ProductInfoRequestRecord> ProductInfoGateway::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers can read it while requests keep arriving.
    return requests_;
}

bool ProductInfoGateway::isPushed(const std::string& appKey, const std::string& productId) const {
    std::lock_guard lock(mutex_);
    // Keys are "KEY:ID", the same form handlePush inserts.
    return pushed_.count(appKey + ":" + productId) > 0;
}

std::string ProductInfoGateway::refusalOf(const httplib::Request& request,
                                          const std::string& apiNamespace,
                                          const std::string& operation, const std::string& setting,
                                          const std::string& productId) {
    const std::string appKey = request.matches[2];
    std::map<std::string, std::string> parameters;
    // std::map keeps the parameters sorted by name and drops the signature itself. emplace keeps
    // the first value of a repeated name.
    for (const auto& [name, value] : request.params)
        if (name != "_aop_signature")
            parameters.emplace(name, value);
    // The signed text is the path part followed by each name and value run together. For example,
    // with productId=1 and access_token=t this is ".../KEY" + "access_tokent" + "productId1",
    // since the names are sorted.
    std::string base = "param2/1/" + apiNamespace + "/" + operation + "/" + appKey;
    for (const auto& [name, value] : parameters)
        base += name + value;
    const Credential* credential = nullptr;
    for (const Credential& candidate : market_.credentials)
        if (candidate.appKey == appKey && !market_.unknownKeys.count(appKey))
            credential = &candidate;
    const std::string signature = request.get_param_value("_aop_signature");
    const bool valid = credential != nullptr && !market_.badSignatureKeys.count(appKey) &&
                       UpperCase(text::HmacSha1Hex(credential->appSecret, base)) == signature;
    const std::string token = request.get_param_value("access_token");
    {
        std::lock_guard lock(mutex_);
        // Every request is logged before any check, so refused ones appear in requests() too.
        requests_.push_back({operation, appKey, productId, token, valid});
    }
    if (credential == nullptr)
        return "gw.AppKeyNotFound";
    // A missing signature is reported apart from a wrong one. It is checked after the key, so an
    // unknown key wins.
    if (signature.empty())
        return "gw.SignatureMissing";
    if (!valid)
        return "gw.SignatureInvalid";
    if (options_.declined.count(appKey + ":" + setting))
        return "gw.APIACLDecline";
    // Without an authorisation object, an empty token counts as missing and any other token as
    // invalid or expired.
    if (options_.tokenRequired) {
        const auto state = authorisation_ != nullptr
                               ? authorisation_->check(appKey, token)
                               : (token.empty() ? MemberAuthorisation::TokenState::Missing
                                                : MemberAuthorisation::TokenState::Unknown);
        if (state == MemberAuthorisation::TokenState::Missing)
            return "401";
        if (state != MemberAuthorisation::TokenState::Valid)
            return "401.expired";
    }
    // The frequency limit is checked last, so it only shows for requests that pass every other
    // check.
    if (market_.failingKeys.count(appKey))
        return "gw.QosAppFrequencyLimit";
    return {};
}

void ProductInfoGateway::handleProduct(const httplib::Request& request,
                                       httplib::Response& response) {
    const std::string operation = request.matches[1];
    const std::string appKey = request.matches[2];
    const std::string productId = request.get_param_value(ProductParameter(operation));
    const std::string setting = SettingOf(operation);
    const std::string refusal =
        refusalOf(request, "com.alibaba.product", operation, setting, productId);
    // The delay applies to refused and accepted requests alike, after the checks and before the
    // answer.
    if (market_.latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(market_.latencyMs));
    if (!refusal.empty()) {
        Refuse(response, refusal);
        return;
    }
    // An id that is not plain digits, or is listed as failing, gets the operation's own 500_002
    // failure rather than a gateway refusal.
    if (!Digits(productId) || market_.failingOffers.count(productId)) {
        Fail(response, "500_002", "Offer not found");
        return;
    }
    // Only the distribution operation needs the product in the app's pushed list, and only when
    // the options require it.
    if (operation == "alibaba.cross.productInfo" && options_.pushedListRequired &&
        !isPushed(appKey, productId)) {
        Fail(response, "ProductNotInPushedList", "the product is not in the app's pushed list");
        return;
    }
    const std::string product =
        ProductInfoJson(productId, request.get_header_value("Host"), market_.secureHost);
    response.set_content("{\"productInfo\":" + product + ",\"success\":true}",
                         "application/json;charset=UTF-8");
}

void ProductInfoGateway::handlePush(const httplib::Request& request, httplib::Response& response) {
    const std::string operation = request.matches[1];
    const std::string appKey = request.matches[2];
    const std::string list = request.get_param_value("productIdList");
    const std::string refusal =
        refusalOf(request, "com.alibaba.product.push", operation, "cross.productInfo", list);
    if (!refusal.empty()) {
        Refuse(response, refusal);
        return;
    }
    // Parsing without exceptions yields a discarded value on bad JSON, which then fails the
    // is_array check.
    const json ids = json::parse(list, nullptr, false);
    if (!ids.is_array() || ids.empty() || ids.size() > 20) {
        Fail(response, "400_001", "productIdList must be a JSON array of 1 to 20 ids");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const json& id : ids)
            pushed_.insert(appKey + ":" + (id.is_string() ? id.get<std::string>() : id.dump()));
    }
    response.set_content(json{{"result", {{"success", true}}}, {"success", true}}.dump(),
                         "application/json;charset=UTF-8");
}

} // namespace simulator
