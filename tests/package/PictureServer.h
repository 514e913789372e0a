#pragma once
// Pictures on loopback for the picture steps: every address under /pic/ answers as `answer`
// says for its n-th request (counted per path from 0). The request targets are recorded in
// order, exactly as they arrived.

#include "support/LoopbackServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace package_test {

inline const std::string kJpegBytes = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "jpeg";
inline const std::string kPngBytes = "\x89PNG\r\n\x1A\n png body";
inline const std::string kGifBytes = "GIF89a gif body";
inline const std::string kHtmlBytes = "<html><body>Not found</body></html>";

class PictureServer {
public:
    PictureServer() {
        server_.server().Get(
            R"(/pic/.*)", [this](const httplib::Request& request, httplib::Response& response) {
                int nth = 0;
                {
                    std::lock_guard lock(mutex_);
                    targets_.push_back(request.target);
                    nth = counts_[request.path]++;
                }
                response.set_content(answer(request.path, nth), "application/octet-stream");
            });
        server_.start();
    }
    // The server's threads end before the members its handler uses go.
    ~PictureServer() { server_.stop(); }

    // "127.0.0.1:PORT": an address without its "http://".
    std::string host() const { return server_.hostPort(); }
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }

    // Bytes by the name's ending; "fail" in the name gives empty bodies, "once" only for the
    // request given by `failingRequest`.
    std::function<std::string(const std::string& path, int nth)> answer =
        [this](const std::string& path, int nth) -> std::string {
        if (path.find("fail") != std::string::npos)
            return {};
        if (path.find("once") != std::string::npos && nth == failingRequest)
            return {};
        if (path.find(".html") != std::string::npos)
            return kHtmlBytes;
        if (path.find(".png") != std::string::npos)
            return kPngBytes;
        if (path.find(".gif") != std::string::npos)
            return kGifBytes;
        return kJpegBytes;
    };
    int failingRequest = 1;

private:
    testing_support::LoopbackServer server_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::map<std::string, int> counts_;
};

} // namespace package_test
