/*
 * Removes small and repeated pictures from a product description in two phases. keep() is called
 * once for each stored picture and records a verdict per link in links_, plus a digest for each
 * kept picture in contents_. tidy() runs afterwards and walks the img tags and background
 * attributes, deleting those that show a dropped link or a repeat of a kept one. It then erases
 * every dropped link still left in the text.
 */
#include "package/DescriptionTidy.h"

#include "imaging/PictureSize.h"
#include "text/Digest.h"
#include "text/TextOps.h"

#include <boost/regex.hpp>

namespace package {

bool DescriptionTidy::keep(const std::string& link, std::string_view bytes) {
    // A link seen before returns its stored verdict, so storing the same link twice is never
    // counted as a repeat of itself.
    if (const auto known = links_.find(link); known != links_.end())
        return known->second == Verdict::Keep;
    bool small = false;
    // A limit of zero or less turns the check off, and bytes whose size cannot be read count as
    // not small; with a limit of 100, a 120×80 picture is small.
    if (care_.smallLimit > 0)
        if (const auto size = imaging::ReadPictureSize(bytes))
            small = size->width < care_.smallLimit || size->height < care_.smallLimit;
    bool repeated = false;
    if (care_.dropDuplicates && !small) {
        const std::string content = text::Md5Hex(bytes) + ":" + std::to_string(bytes.size());
        // The first picture with this digest and size is inserted and kept; a later picture with
        // identical bytes fails the insert and is dropped.
        repeated = !contents_.insert(content).second;
    }
    const Verdict verdict = small || repeated ? Verdict::Drop : Verdict::Keep;
    links_.emplace(link, verdict);
    return verdict == Verdict::Keep;
}

int DescriptionTidy::tidy(std::string& description) const {
    if (links_.empty())
        return 0;
    // An img tag, or a background attribute with its doubled quotes.
    static const boost::regex kPlace("<img\\b[^>]*>|background=\"\"[^\"]*\"\"",
                                     boost::regex::perl | boost::regex::icase);
    std::string kept;
    kept.reserve(description.size());
    std::set<std::string> shown;
    int dropped = 0;
    auto last = description.cbegin();
    boost::sregex_iterator it(description.cbegin(), description.cend(), kPlace);
    for (; it != boost::sregex_iterator(); ++it) {
        const boost::smatch& place = *it;
        bool drop = false;
        // The first link in map order that occurs in the tag decides the tag's fate; the first tag
        // of a kept link is recorded in shown, and later tags of that link drop when repeats are
        // dropped.
        for (const auto& [link, verdict] : links_) {
            if (place.str().find(link) == std::string::npos)
                continue;
            drop = verdict == Verdict::Drop || (care_.dropDuplicates && !shown.insert(link).second);
            break;
        }
        // Text between matched places is copied unchanged.
        kept.append(last, place[0].first);
        if (drop)
            ++dropped;
        else
            kept.append(place[0].first, place[0].second);
        last = place[0].second;
    }
    kept.append(last, description.cend());
    // A dropped picture named outside those places keeps no link to a file that is not there.
    for (const auto& [link, verdict] : links_)
        if (verdict == Verdict::Drop)
            kept = text::ReplaceAll(kept, link, "");
    description = std::move(kept);
    return dropped;
}

} // namespace package
