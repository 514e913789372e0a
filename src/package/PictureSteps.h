#pragma once
// The picture steps of one product (its main pictures, or one pass over its description)
// carried out one picture after the other, or up to WorkerContext::picturesAtOnce pictures at a
// time over the run's kept connections. Side by side, the downloads run ahead while everything
// else a picture does (its log lines, its files, its changes to the description) still happens
// picture by picture in order, exactly as one after the other: only the moments differ.
//
// Safe points come after every download. A stop leaves at the next one: the downloads still in
// flight are aborted and no later picture writes a line or a file. A product that has failed
// (WorkerContext::failure) goes no further in the same way: nothing starts for a product that
// failed before, and once a picture's finish fails it, the later pictures neither begin nor
// finish.

#include "package/WorkerContext.h"

#include <cstddef>
#include <string>
#include <vector>

namespace package {

// What one picture asks of the network.
struct PictureFetches {
    std::vector<std::string> urls;   // fetched one after the other
    bool retryLastWhenEmpty = false; // the last address once more when it gave no bytes
};

// One picture's share of the work, by its 0-based position. Implementations know nothing of
// the order in which the downloads run.
class PictureSteps {
public:
    virtual ~PictureSteps() = default;
    // The picture's addresses. May be called for later pictures before earlier ones are done,
    // so it changes nothing.
    virtual PictureFetches fetches(std::size_t picture) = 0;
    // In picture order, before the picture's results: its first lines.
    virtual void begin(std::size_t picture) = 0;
    // In picture order, when the last address is fetched once more.
    virtual void retrying(std::size_t picture) = 0;
    // In picture order: the bytes of every download, the retry's last, and why the last one
    // gave no bytes (GBK, as PictureFailureDetail; empty when it gave bytes).
    virtual void finish(std::size_t picture, const std::vector<std::string>& bytes,
                        const std::string& lastFailure) = 0;
};

// Runs the steps of `count` pictures. False when the run was stopped at a safe point.
bool RunPictureSteps(WorkerContext& ctx, std::size_t count, PictureSteps& steps);

} // namespace package
