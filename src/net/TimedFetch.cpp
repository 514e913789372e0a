#include "net/TimedFetch.h"

#include "net/ExchangeFile.h"
#include "net/Fetch.h"
#include "net/FetchThreads.h"
#include "net/RequestWorker.h"

#include <chrono>
#include <memory>

namespace net {

std::chrono::seconds TimedFetchTimeout(int timeoutSeconds) {
    return std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 90);
}

FetchResult TimedFetch(const FetchRequest& request, int timeoutSeconds) {
    auto file = std::make_shared<ExchangeFile>(request);
    if (!StartFetchThread(file, RequestWorker))
        return {};
    if (!file->waitForWorker(TimedFetchTimeout(timeoutSeconds))) {
        file->abandon();
        return {};
    }
    if (file->stage() != ExchangeFile::Stage::Final)
        return {};
    return file->takeResult();
}

std::string TimedFetch(FetchRequest request, int timeoutSeconds, std::string* headersOut,
                       std::string* cookiesOut) {
    request.wantHeaders = headersOut != nullptr;
    request.wantCookies = cookiesOut != nullptr;
    FetchResult result = TimedFetch(request, timeoutSeconds);
    if (!result.completed)
        return {};
    if (headersOut != nullptr)
        *headersOut = std::move(result.headers);
    if (cookiesOut != nullptr)
        *cookiesOut = std::move(result.cookies);
    return std::move(result.body);
}

std::string TimedFetch(const std::string& url, int timeoutSeconds) {
    FetchRequest request;
    request.url = url;
    return TimedFetch(request, timeoutSeconds).body;
}

} // namespace net
