#pragma once
// What shapes the rows of a run, part by part, each part reduced to a digest: the package type,
// the price rule, the title rules with their word list, the picture and description settings
// (the pictures and words made ready for the shop among them),
// taobao_only, the product source and the list's products. A journal keeps the fingerprint of
// its run, so that a later run of the same package can name what changed since and never mixes
// rows made under other settings with its own.

#include "package/RunSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace package {

struct FingerprintPart {
    std::string key;    // ASCII: "type", "price", "title", "pictures", "taobao_only", ...
    std::string digest; // hex digits
};
using RunFingerprint = std::vector<FingerprintPart>;

// The fingerprint of a run with these settings over the products with these offer ids (in list
// order).
RunFingerprint FingerprintOf(const RunSettingsValues& values,
                             const std::vector<std::string>& offerIds);

// One line of text ("type=…;price=…;…") and back; an unreadable text gives no part.
std::string FingerprintText(const RunFingerprint& fingerprint);
RunFingerprint ParseFingerprint(std::string_view text);

// The names (GBK) of the parts that differ between two fingerprints, joined by "、", in the
// order of the parts; a part that only one of them has counts as changed. Empty when none
// differs.
std::string ChangedParts(const RunFingerprint& before, const RunFingerprint& now);

} // namespace package
