#pragma once
// The pictures of a product description: each picture that the description shows is
// downloaded into a folder of the product and the description is pointed at the local copy
// ("file://" followed by the absolute local path). Two passes: img tags, then background
// attributes. A picture that cannot be downloaded is kept, removed, or tried once more and then
// removed, as the failure setting says.

#include "package/OfferRecord.h"
#include "package/WorkerContext.h"

#include <string>
#include <string_view>

namespace package {

// The product's sub-folder of the picture folder: the subject without "/", "\", ".", "%",
// spaces, ":" and double quotes.
std::string DescriptionPictureFolder(std::string_view subject);

// Every character from U+4E00 to U+9FA5 written as its GBK bytes, percent-encoded; everything
// else unchanged.
std::string PercentEncodeChinese(std::string_view address);

// Does nothing unless description pictures are switched on. Rewrites record.description and
// writes the picture files. False only when the run was stopped at a safe point.
bool LocaliseDescriptionPictures(WorkerContext& ctx, OfferRecord& record);

} // namespace package
