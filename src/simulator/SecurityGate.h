#pragma once
// A listing behind the marketplace's security check, which lets a browser through after it has
// shown the check page for a while:
//
//   GET /gated/offerlist.htm  while the gate is shut: a redirect to the check page on the
//                             security host; once it is open: a 普通 listing of 8 products
//   GET /sec/check.htm?back=  the check page, which reloads itself every 300 ms; once it has
//                             been shown for holdMilliseconds the gate opens and the page sends
//                             the browser back to `back`
//
// The gate is one per registration and stays open once opened.

#include <httplib.h>

#include <string>

namespace simulator {

struct SecurityGateOptions {
    // The security host as the browser reaches it: host:port, or a host alone, which then
    // takes the listing's port; empty: the listing's own host.
    std::string securityHost;
    int holdMilliseconds = 3000;
};

void RegisterSecurityGate(httplib::Server& server, SecurityGateOptions options = {});

} // namespace simulator
