#pragma once
// The simulator's login host: a login form at "/", the form post that logs in by setting a
// login cookie (and the many other cookies a marketplace sets with it), a member page that
// answers differently with and without the login, and a page that sets a cookie of its own.
//
//   GET  /                  the login form (form id "login", fields loginId and password)
//   POST /member/signin.do  right credentials: the cookies below and a redirect to /member.htm;
//                           wrong ones: the form again with a message
//   GET  /member.htm        "已登录：" + the login id with the login cookie, "未登录" without;
//                           lists the names (never the values) of the cookies it received
//   GET  /member/visit.htm  sets the cookie tm_visit (a page the program reads, not the browser)
//   GET  /member/signout.do removes the login cookie
//
// The login cookies: tm_login (the session's secret token, HttpOnly, a session cookie),
// tm_nick (lasting a day), tm_lang (path /member, an expiry date), tm_secure (Secure) and
// extraCookies more, tm_x1 ... tm_xN, lasting an hour.

#include <httplib.h>

#include <string>

namespace simulator {

struct LoginPagesOptions {
    std::string loginId = "buyer01";
    std::string password = "tallow-2013";
    int extraCookies = 0;
};

void RegisterLoginPages(httplib::Server& server, LoginPagesOptions options = {});

} // namespace simulator
