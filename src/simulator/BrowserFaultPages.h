#pragma once
// Pages that misbehave in a browser, for the hidden page loader's tests:
//
//   GET /fault/endless-script.htm      loads completely (a 普通 listing), then its script never
//                                      ends
//   GET /fault/never-complete.htm      sends the start of a page, then nothing more until the
//                                      browser goes away (at most stallMilliseconds)
//   GET /fault/redirect-loop.htm?n=N   redirects to itself with N + 1, for ever
//   GET /fault/odd-cookies.htm         sets cookies with unusual attributes (a foreign domain,
//                                      a path, a past expiry, HttpOnly, Secure, a domain cookie)

#include <httplib.h>

namespace simulator {

struct BrowserFaultOptions {
    int stallMilliseconds = 10000;
};

void RegisterBrowserFaultPages(httplib::Server& server, BrowserFaultOptions options = {});

} // namespace simulator
