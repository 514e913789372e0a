#include "net/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

void EnsureCurlReady() {
    // A second curl_global_init after the one in main only raises libcurl's own count.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace net
