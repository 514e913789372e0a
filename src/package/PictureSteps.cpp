#include "package/PictureSteps.h"

#include "net/DownloadBatch.h"
#include "net/Fetch.h"
#include "package/FailureCause.h"

namespace package {
namespace {

// Why a download gave no bytes; empty when it gave some.
std::string FailureOf(const std::string& bytes, net::FetchFailure failure, long status) {
    return bytes.empty() ? PictureFailureDetail(failure, status) : std::string();
}

// One picture after the other: begin, every download with a safe point after it, finish.
bool OneAfterAnother(WorkerContext& ctx, std::size_t count, PictureSteps& steps) {
    std::string lastFailure;
    auto download = [&](const std::string& url, std::vector<std::string>& bytes) {
        net::PictureAnswer answer =
            net::DownloadPicture(url, ctx.pictureTimeoutSeconds, ctx.cancellation, ctx.connections);
        lastFailure = FailureOf(answer.bytes, answer.failure, answer.status);
        bytes.push_back(std::move(answer.bytes));
        return ctx.host.safePoint();
    };
    for (std::size_t picture = 0; picture < count && !ctx.failure; ++picture) {
        const PictureFetches fetches = steps.fetches(picture);
        steps.begin(picture);
        std::vector<std::string> bytes;
        lastFailure.clear();
        for (const std::string& url : fetches.urls) {
            if (!download(url, bytes))
                return false;
        }
        if (fetches.retryLastWhenEmpty && !bytes.empty() && bytes.back().empty()) {
            steps.retrying(picture);
            if (!download(fetches.urls.back(), bytes))
                return false;
        }
        steps.finish(picture, bytes, lastFailure);
    }
    return true;
}

struct PictureState {
    PictureFetches fetches;
    std::vector<std::string> bytes;
    std::string lastFailure;
    bool retried = false;
    bool done = false;
};

// Up to `window` pictures at a time, each with one download in flight: the oldest picture not
// yet finished and the ones after it. Pictures finish in order; a later picture that is done
// waits for the earlier ones with its bytes.
bool SideBySide(WorkerContext& ctx, std::size_t count, PictureSteps& steps) {
    const std::size_t window = static_cast<std::size_t>(ctx.picturesAtOnce);
    net::DownloadBatch batch(ctx.connections, ctx.pictureTimeoutSeconds, ctx.cancellation);
    std::vector<PictureState> pictures(count);

    // Starts the picture's next download, or marks it done when it needs none.
    auto advance = [&](std::size_t picture) {
        PictureState& state = pictures[picture];
        const std::vector<std::string>& urls = state.fetches.urls;
        if (state.bytes.size() < urls.size()) {
            batch.start(picture, urls[state.bytes.size()]);
            return;
        }
        if (state.fetches.retryLastWhenEmpty && !state.retried && !state.bytes.empty() &&
            state.bytes.back().empty()) {
            state.retried = true;
            batch.start(picture, urls.back());
            return;
        }
        state.done = true;
    };

    std::size_t oldest = 0;    // the next picture to finish
    std::size_t nextStart = 0; // the next picture to start
    bool oldestBegun = false;
    while (oldest < count) {
        for (; nextStart < count && nextStart < oldest + window; ++nextStart) {
            pictures[nextStart].fetches = steps.fetches(nextStart);
            advance(nextStart);
        }
        if (!oldestBegun) {
            steps.begin(oldest);
            oldestBegun = true;
        }
        PictureState& state = pictures[oldest];
        if (state.done) {
            if (state.retried)
                steps.retrying(oldest);
            steps.finish(oldest, state.bytes, state.lastFailure);
            state = PictureState(); // its bytes are written: let them go
            ++oldest;
            oldestBegun = false;
            // A product that failed needs no more pictures: the batch aborts those in flight.
            if (ctx.failure)
                return true;
            continue;
        }
        net::DownloadBatch::Download download = batch.next();
        if (!ctx.host.safePoint())
            return false;
        PictureState& downloaded = pictures[download.tag];
        downloaded.lastFailure = FailureOf(download.bytes, download.failure, download.status);
        downloaded.bytes.push_back(std::move(download.bytes));
        advance(download.tag);
    }
    return true;
}

} // namespace

bool RunPictureSteps(WorkerContext& ctx, std::size_t count, PictureSteps& steps) {
    if (ctx.failure)
        return true;
    if (ctx.picturesAtOnce > 1 && ctx.connections != nullptr)
        return SideBySide(ctx, count, steps);
    return OneAfterAnother(ctx, count, steps);
}

} // namespace package
