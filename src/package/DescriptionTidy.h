#pragma once
// Spacers and repeats out of a product description: while its pictures are stored, each one is
// judged (too small on either side, or the same bytes as a picture before it); afterwards the
// tags that show a dropped picture leave the description, and a dropped picture's file is never
// written. The first tag of a kept picture stays; with repeats dropped, its later tags go.

#include "rules/ShopReady.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace package {

class DescriptionTidy {
public:
    explicit DescriptionTidy(const rules::PictureCare& care) : care_(care) {}

    // For a picture stored under `link` with these bytes: true when it is kept (its file is
    // to be written), false when it goes. A link judged before keeps its first verdict.
    bool keep(const std::string& link, std::string_view bytes);

    // Takes the dropped pictures' img tags and background attributes out of `description`
    // and gives how many went.
    int tidy(std::string& description) const;

private:
    enum class Verdict { Keep, Drop };

    const rules::PictureCare care_;
    std::map<std::string, Verdict> links_;
    std::set<std::string> contents_; // digest and size of every kept picture
};

} // namespace package
