#pragma once
// What the catalogue keeps of one product's fetch, read from the answer a worker loaded and
// from the record the worker made of it.

#include "catalogue/CatalogueRecorder.h"
#include "package/FailureCause.h"
#include "package/OfferRecord.h"
#include "xml/XmlDocument.h"

#include <string>

namespace package {

// Reads the answer before the mapping consumes it: the status (from the gateway's error or the
// offer's own status), the retail price, the price ranges, the amount on sale, every SKU and
// the main picture addresses. An empty document is a fetch that got no answer.
catalogue::CatalogueEntry ReadFetchFacts(const xml::XmlDocument& answer,
                                         const std::string& offerId);

// The product as the recorder takes it, once the worker is done with it: the subject the row
// carries, the description, the package, and the files its main pictures went to (the record's
// picture names in `pictureFolder` with `extension`). `failure` is why the product gave no row
// (none: it gave one); a failed fetch carries its cause's name, and its detail as the cause.
catalogue::FetchedProduct FinishedProduct(catalogue::CatalogueEntry facts,
                                          const OfferRecord& record, const ProductFailure* failure,
                                          const std::string& pictureFolder,
                                          const std::string& extension,
                                          const std::string& packagePath);

} // namespace package
