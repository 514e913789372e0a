#pragma once
// The settings a package run reads while it goes: the package path, the picture folder, the
// package type, the description-picture options and the hyperlink choice. The host keeps them
// up to date as the user changes them; workers read them at the moment a step uses them, from
// their own threads, so a change applies to the steps that read it afterwards.

#include "package/WorkerContext.h"
#include "rules/ListingRules.h"
#include "rules/ShopReady.h"
#include "settings/Options.h"

#include <mutex>
#include <string>

namespace package {

struct RunSettingsValues {
    std::string packagePath;   // the save-path box
    std::string pictureFolder; // SaveDirectory followed by PackageBaseName
    int packageType = 5;       // PackageType
    DescriptionPictureOptions pictures;
    settings::HyperlinkChoice hyperlink = settings::HyperlinkChoice::Remove;
    std::string hyperlinkReplacement;
    rules::ListingRules rules;  // the price and title rules, read when a product is mapped
    rules::ShopReady shopReady; // pictures and words made ready for the shop
    std::string productSource = "offer.get"; // SERVER product_api: where products come from
};

// The values as the settings page and the options file give them.
inline RunSettingsValues RunSettingsFromOptions(const settings::OptionsForm& form,
                                                const settings::ProgramOptions& options,
                                                std::string packagePath,
                                                std::string pictureFolder) {
    RunSettingsValues values;
    values.packagePath = std::move(packagePath);
    values.pictureFolder = std::move(pictureFolder);
    values.packageType = options.packageType;
    values.pictures = {form.downloadDescriptionPictures, form.taobaoOnly, options.failurePolicy};
    values.hyperlink = form.hyperlink;
    values.hyperlinkReplacement = form.hyperlinkReplacement;
    return values;
}

class RunSettings {
public:
    RunSettings() = default;
    explicit RunSettings(RunSettingsValues values) : values_(std::move(values)) {}

    RunSettingsValues values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    void setValues(RunSettingsValues values) {
        std::lock_guard lock(mutex_);
        values_ = std::move(values);
    }
    // Changes some of the values under the lock: update(values) edits them in place.
    template <typename Update> void update(Update update) {
        std::lock_guard lock(mutex_);
        update(values_);
    }

private:
    mutable std::mutex mutex_;
    RunSettingsValues values_;
};

} // namespace package
