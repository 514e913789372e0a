#pragma once
// The main pictures of a product: each picture of the answer's image list is stored in the
// picture folder under an MD5 name (".ali" for the business-assistant package, ".tbi"
// otherwise), and the record's picture list names them in order.

#include "package/OfferRecord.h"
#include "package/WorkerContext.h"

#include <string>
#include <vector>

namespace package {

// MillisecondStamp, moved on past the last stamp given out in this process when the clock has
// not yet advanced, so that no two pictures share a name.
std::string UniqueMillisecondStamp();

// Consumes the image list of ctx.document, writes one file per picture and sets
// record.pictureList. A picture that did not come or cannot be written sets ctx.failure, ends the
// product's downloads and takes away the pictures already written (no closing line then).
// False only when the run was stopped at a safe point.
bool DownloadMainPictures(WorkerContext& ctx, OfferRecord& record);

// The files of the main pictures that record.pictureList names, in `folder` (GBK paths).
std::vector<std::string> MainPictureFiles(const OfferRecord& record, const std::string& folder,
                                          int packageType);

} // namespace package
