#include "net/PageFetch.h"

#include "net/Cancellation.h"
#include "net/ExchangeFile.h"
#include "net/FetchThreads.h"
#include "net/RequestWorker.h"
#include "text/Gbk.h"
#include "text/TextOps.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting PageFetch lets the window process its events.
constexpr std::chrono::milliseconds kPumpInterval(15);

} // namespace

const std::string& PageFetchTimeoutText() {
    using namespace text::literals;
    static const std::string text =
        "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk;
    return text;
}

std::chrono::seconds PageFetchTimeout(std::optional<int> timeoutSeconds) {
    return std::chrono::seconds(std::max(timeoutSeconds.value_or(60), 0));
}

FetchResult PageFetch(FetchRequest& request, EventPump* pump, std::optional<int> timeoutSeconds,
                      Cancellation* cancellation) {
    if (text::TrimSpaces(request.url).empty())
        return {};
    if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0)
        request.url.insert(0, "http://");

    const Clock::duration limit = PageFetchTimeout(timeoutSeconds);
    const auto timedOut = [] {
        FetchResult result;
        result.timedOut = true;
        result.body = PageFetchTimeoutText();
        return result;
    };
    // No time at all: the fetch times out at once, and sends nothing whose answer nobody takes
    // (a fast answer would otherwise win or lose by how the threads happen to run).
    if (limit == Clock::duration::zero())
        return cancellation != nullptr && cancellation->cancelled() ? FetchResult{} : timedOut();

    auto file = std::make_shared<ExchangeFile>(request);
    const Cancellation::Registration registration =
        OnCancel(cancellation, [file] { file->abandon(); });
    if (file->abandoned() || !StartFetchThread(file, PageRequestWorker))
        return {};

    const Clock::time_point start = Clock::now();
    for (;;) {
        Clock::duration remaining = std::max(limit - (Clock::now() - start), Clock::duration(0));
        Clock::duration wait =
            pump != nullptr ? std::min<Clock::duration>(remaining, kPumpInterval) : remaining;
        bool ended = file->waitForWorker(wait);
        bool late = Clock::now() - start >= limit;
        if (pump != nullptr)
            pump->processPendingEvents();
        if (file->abandoned())
            return {};
        // The events may have held a modal dialog open past the deadline: a page that
        // arrived meanwhile is taken, not thrown away as a time-out.
        if (!ended && pump != nullptr)
            ended = file->waitForWorker(Clock::duration(0));
        if (ended)
            break;
        if (late) {
            file->abandon();
            return timedOut();
        }
    }
    if (file->stage() != ExchangeFile::Stage::Final)
        return {};
    return file->takeResult();
}

std::string PageFetch(std::string& url, EventPump* pump, std::optional<int> timeoutSeconds,
                      Cancellation* cancellation) {
    FetchRequest request;
    request.url = url;
    request.method = "GET";
    FetchResult result = PageFetch(request, pump, timeoutSeconds, cancellation);
    url = request.url;
    return std::move(result.body);
}

} // namespace net
