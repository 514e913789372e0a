/*
 * Turns one product's loaded gateway answer into a catalogue entry, then completes that entry with
 * the worker's record to make the product the recorder takes. ReadFetchFacts settles the status in
 * a fixed order. An empty document is Failed, a gateway error is Missing or Failed, and a status
 * other than "published" is Delisted; otherwise the entry keeps its default status. It then
 * gathers price, ranges, SKUs and pictures from the children under kAnswerPrefix. FinishedProduct
 * takes those facts by value and lets a run failure turn Listed into Failed. For Failed or Missing
 * products it returns before the description and picture files are filled.
 */
#include "package/FetchFacts.h"

#include "package/GatewayAnswer.h"
#include "package/LocalFiles.h"
#include "package/OfferMapping.h"
#include "text/Gbk.h"

#include <cctype>
#include <chrono>
#include <vector>

namespace package {
namespace {

using namespace text::literals;
using catalogue::FetchStatus;

// Tries every start position and compares byte by byte after std::tolower, so only ASCII letters
// fold. An empty `part` matches at position 0 of any text, even an empty one.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // Writing the bound as at + part.size() <= text.size() avoids an unsigned underflow. When
    // `part` is longer than `text` the loop never runs and the result is false.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < part.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[at + i])) ==
                   std::tolower(static_cast<unsigned char>(part[i]));
        if (same)
            return true;
    }
    return false;
}

// The gateway's way of saying that no such offer exists.
bool SaysNoSuchOffer(const GatewayError& error) {
    // Codes are checked for "notexist", "not_exist" and "notfound" in any case, and messages for
    // the English phrases. The Chinese phrase is found by a plain byte search, since case folding
    // means nothing for GBK.
    return ContainsIgnoringCase(error.code, "notexist") ||
           ContainsIgnoringCase(error.code, "not_exist") ||
           ContainsIgnoringCase(error.code, "notfound") ||
           ContainsIgnoringCase(error.message, "not found") ||
           ContainsIgnoringCase(error.message, "not exist") ||
           error.message.find("不存在"_gbk) != std::string::npos;
}

// One SKU from the element at `path`: its own attribute (fid, value) joined with a child's.
catalogue::SkuFact SkuAt(const xml::XmlDocument& answer, const std::string& path,
                         const std::string& outerValue) {
    // Example: a child with value "Red" under an outer value "Large" gives the SKU name
    // "Large/Red"; with no outer value the name is just "Red". specId, the joined name, price and
    // canBookCount are taken in that order.
    const std::string value = answer.textAt(path + "/value");
    return {answer.textAt(path + "/specId"), outerValue.empty() ? value : outerValue + "/" + value,
            answer.textAt(path + "/price"), answer.textAt(path + "/canBookCount")};
}

} // namespace

catalogue::CatalogueEntry ReadFetchFacts(const xml::XmlDocument& answer,
                                         const std::string& offerId) {
    catalogue::CatalogueEntry entry;
    entry.offerId = offerId;
    // fetchedAt is whole seconds since the system clock's epoch. It is set before any check, so
    // even failed and missing entries carry it.
    entry.fetchedAt = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    // A root of 0 is the empty document, read as a fetch that got no answer. The cause then names
    // a timeout or network error.
    if (answer.root() == 0) {
        entry.status = FetchStatus::Failed;
        entry.cause = "没有应答（超时或网络错误）"_gbk;
        return entry;
    }
    const GatewayError error = ReadGatewayError(answer);
    // Either field alone marks an error answer. The cause is "code message" when both are present
    // and the message alone when the code is empty; a code with an empty message gives the code
    // and a trailing space.
    if (!error.code.empty() || !error.message.empty()) {
        entry.status = SaysNoSuchOffer(error) ? FetchStatus::Missing : FetchStatus::Failed;
        entry.cause = error.code.empty() ? error.message : error.code + " " + error.message;
        return entry;
    }
    const std::string prefix(kAnswerPrefix);
    const std::string status = answer.textAt(prefix + "/status");
    // An absent status leaves the entry as it was. Any other value than "published" makes it
    // Delisted with that value as cause, but reading goes on, so a delisted entry still carries
    // its price and SKUs.
    if (!status.empty() && status != "published") {
        entry.status = FetchStatus::Delisted;
        entry.cause = status;
    }
    entry.price = answer.textAt(prefix + "/retailPrice/amount");
    entry.amountOnSale = answer.textAt(prefix + "/amountOnSale");
    std::vector<std::string> names;
    answer.childNames(prefix, names);
    // Children are addressed by 1-based position ("@1", "@2", ...), so index i maps to "/@" + (i +
    // 1). Repeated names such as several priceRanges or imageList elements each get their own
    // pass.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string at = prefix + "/@" + std::to_string(i + 1);
        if (names[i] == "priceRanges") {
            // Each range appends "<start>:<price>;" in answer order, so the string ends with ";"
            // whenever any range exists.
            entry.priceRanges += RangeStartQuantity(answer.textAt(at + "/range")) + ":" +
                                 answer.textAt(at + "/price") + ";";
        } else if (names[i] == "skuArray") {
            std::vector<std::string> parts;
            answer.childNames(at, parts);
            const std::string outer = answer.textAt(at + "/value");
            // A skuArray with "children" elements yields one SKU per child, each prefixed by the
            // array's own value. One without children is itself a single SKU with no prefix.
            bool withChildren = false;
            for (std::size_t k = 0; k < parts.size(); ++k)
                if (parts[k] == "children") {
                    withChildren = true;
                    entry.skus.push_back(SkuAt(answer, at + "/@" + std::to_string(k + 1), outer));
                }
            if (!withChildren)
                entry.skus.push_back(SkuAt(answer, at, {}));
        } else if (names[i] == "imageList") {
            // Only the original image address is kept; the second member is left empty here.
            entry.pictures.push_back({answer.textAt(at + "/originalImageURI"), {}});
        }
    }
    return entry;
}

catalogue::FetchedProduct FinishedProduct(catalogue::CatalogueEntry facts,
                                          const OfferRecord& record, const ProductFailure* failure,
                                          const std::string& pictureFolder,
                                          const std::string& extension,
                                          const std::string& packagePath) {
    catalogue::FetchedProduct product;
    product.entry = std::move(facts);
    // Subject and package path are set on every product, failed ones included, before the early
    // return below.
    product.entry.subject = record.subject;
    product.entry.packagePath = packagePath;
    // An answer that looked good but gave no row failed all the same, for the run's reason.
    if (failure && product.entry.status == FetchStatus::Listed)
        product.entry.status = FetchStatus::Failed;
    // The failure's name and detail only land on Failed entries. A Missing or Delisted entry given
    // a failure keeps its own cause.
    if (failure && product.entry.status == FetchStatus::Failed) {
        product.entry.failure = FailureCauseName(failure->cause);
        if (!failure->detail.empty())
            product.entry.cause = failure->detail;
    }
    // Failed and Missing products go out without description or picture files.
    if (product.entry.status == FetchStatus::Failed || product.entry.status == FetchStatus::Missing)
        return product;
    product.description = record.description;
    // The picture list reads "name:1:position:|;" for each main picture, in answer order.
    std::size_t at = 0;
    // Example: "a:1:0:|;b:1:1:|;" gives the files "a" and "b" with `extension` in `pictureFolder`.
    // An item without ":" adds an empty string, so positions stay aligned with the list's items.
    while (at < record.pictureList.size()) {
        // With no "|;" after `at`, end is npos and substr takes the rest of the list; the loop
        // then stops after that last item.
        const std::size_t end = record.pictureList.find("|;", at);
        const std::string item = record.pictureList.substr(at, end - at);
        const std::size_t colon = item.find(':');
        product.pictureFiles.push_back(
            colon == std::string::npos
                ? std::string()
                : JoinPath(pictureFolder, item.substr(0, colon) + extension));
        if (end == std::string::npos)
            break;
        // Steps over the two-character separator.
        at = end + 2;
    }
    return product;
}

} // namespace package
