/*
 * Serves the login host's pages. One const LoginPages is shared by the sign-in and member
 * handlers. It holds the options and a random token made once at construction. signIn compares the
 * posted credentials with the options and, when they match, sets the login cookie carrying that
 * token together with several others. member reports the visitor as logged in only when a tm_login
 * cookie it received equals the token, so a visitor has to sign in before the member page shows
 * the login. Because the token is made per registration, a cookie from another server instance
 * does not log anyone in.
 */
#include "simulator/LoginPages.h"

#include "text/Gbk.h"

#include <ctime>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace simulator {
namespace {

using namespace text::literals;

constexpr const char* kHtml = "text/html; charset=gbk";

// Produces 32 hex digits from random_device, different on each call.
std::string RandomToken() {
    std::random_device random;
    std::string token;
    const char* const digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += digits[random() % 16];
    return token;
}

// gmtime_r fills a caller-owned struct, so concurrent handlers do not share a buffer. In the C
// locale the result looks like "Thu, 01 Jan 1970 00:00:01 GMT".
std::string HttpDate(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return buffer;
}

// The name=value pairs of a Cookie header, in order.
std::vector<std::pair<std::string, std::string>> CookiePairs(const std::string& header) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        const std::string pair = header.substr(start, end - start);
        const std::size_t first = pair.find_first_not_of(' ');
        if (first != std::string::npos) {
            const std::size_t equals = pair.find('=', first);
            pairs.emplace_back(pair.substr(first, equals - first),
                               equals == std::string::npos ? "" : pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return pairs;
}

// The title and body go in as given, already encoded in GBK.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\"><title>" + title +
           "</title></head>\n<body>\n" + body + "\n</body></html>\n";
}

// An empty message leaves out the error paragraph. The message must already be in GBK.
std::string LoginForm(const std::string& message) {
    return Page("会员登录"_gbk,
                (message.empty() ? "" : "<p class=\"error\">" + message + "</p>\n") +
                    "<form id=\"login\" method=\"post\" action=\"/member/signin.do\">\n"
                    "<label>登录名 <input name=\"loginId\"></label>\n"_gbk
                    "<label>密码 <input type=\"password\" name=\"password\"></label>\n"_gbk
                    "<button type=\"submit\">登录</button>\n</form>"_gbk);
}

class LoginPages {
public:
    explicit LoginPages(LoginPagesOptions options)
        : options_(std::move(options)), token_(RandomToken()) {}

    // Missing parameters read as empty strings. A wrong login gets the form back with a message
    // and no cookies.
    void signIn(const httplib::Request& request, httplib::Response& response) const {
        if (request.get_param_value("loginId") != options_.loginId ||
            request.get_param_value("password") != options_.password) {
            response.set_content(LoginForm("登录名或密码错误"_gbk), kHtml);
            return;
        }
        const std::time_t now = std::time(nullptr);
        // Each call adds a separate Set-Cookie header. tm_lang expires 365 days from now.
        response.set_header("Set-Cookie", "tm_login=" + token_ + "; Path=/; HttpOnly");
        response.set_header("Set-Cookie",
                            "tm_nick=" + options_.loginId + "; Path=/; Max-Age=86400");
        response.set_header("Set-Cookie",
                            "tm_lang=zh_CN; Path=/member; Expires=" + HttpDate(now + 365 * 86400));
        response.set_header("Set-Cookie", "tm_secure=1; Path=/; Secure");
        // With extraCookies at 3, this adds tm_x1 to tm_x3. Zero or a negative number adds none.
        for (int i = 1; i <= options_.extraCookies; ++i) {
            response.set_header("Set-Cookie", "tm_x" + std::to_string(i) + "=" + std::to_string(i) +
                                                  "; Path=/; Max-Age=3600");
        }
        response.set_redirect("/member.htm");
    }

    void member(const httplib::Request& request, httplib::Response& response) const {
        bool signedIn = false;
        std::string names;
        for (const auto& [name, value] : CookiePairs(request.get_header_value("Cookie"))) {
            // Any tm_login pair equal to the token counts. The names are listed in the order they
            // arrive, duplicates included, and the values are never shown.
            signedIn = signedIn || (name == "tm_login" && value == token_);
            names += (names.empty() ? "" : ", ") + name;
        }
        const std::string state = signedIn
                                      ? "<p id=\"state\">已登录："_gbk + options_.loginId + "</p>"
                                      : "<p id=\"state\">未登录</p>"_gbk;
        response.set_content(Page("我的阿里"_gbk, state + "\n<p id=\"cookies\">" + names + "</p>"),
                             kHtml);
    }

private:
    const LoginPagesOptions options_;
    const std::string token_;
};

} // namespace

void RegisterLoginPages(httplib::Server& server, LoginPagesOptions options) {
    // The instance is const and shared by both handlers, so handlers running concurrently only
    // read it.
    auto pages = std::make_shared<const LoginPages>(std::move(options));
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LoginForm(""), kHtml);
    });
    server.Post("/member/signin.do",
                [pages](const httplib::Request& request, httplib::Response& response) {
                    pages->signIn(request, response);
                });
    server.Get("/member.htm",
               [pages](const httplib::Request& request, httplib::Response& response) {
                   pages->member(request, response);
               });
    server.Get("/member/visit.htm", [](const httplib::Request&, httplib::Response& response) {
        // Every visit sets a fresh random value.
        response.set_header("Set-Cookie", "tm_visit=" + RandomToken() + "; Path=/; Max-Age=3600");
        response.set_content(Page("visit", "<p>ok</p>"), kHtml);
    });
    server.Get("/member/signout.do", [](const httplib::Request&, httplib::Response& response) {
        // An empty value with Max-Age=0 on the same path tells the browser to delete the login
        // cookie.
        response.set_header("Set-Cookie", "tm_login=; Path=/; Max-Age=0");
        response.set_redirect("/member.htm");
    });
}

} // namespace simulator
