#pragma once
// How the program uses the network, from section NETWORK of the options file. Every key is
// optional; a missing or invalid value takes the default.
//
//   pictures_at_once  a product's pictures one worker fetches at a time, 1 to 8 (default 4;
//                     1 fetches them one after the other)
//   keep_alive        "假" opens a new connection for every request and fetches a product's
//                     pictures one after the other; anything else keeps connections alive
//   ca_file           a PEM file of certificates that https trusts besides the system's

#include <string>

namespace settings {

struct NetworkSettings {
    int picturesAtOnce = 4;
    bool keepAlive = true;
    std::string caFile; // native path; empty: the system's certificates alone
};

NetworkSettings LoadNetworkSettings(const std::string& iniPath);

} // namespace settings
