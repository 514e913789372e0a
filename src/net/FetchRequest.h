#pragma once
// What a fetch runner hands to a request worker, and what the worker hands back. Every text is
// a byte string (GBK where it is text); the body is raw bytes.

#include "net/FetchFailure.h"

#include <functional>
#include <memory>
#include <string>

namespace net {

class ConnectionPool;

struct FetchRequest {
    std::string url;          // absolute address
    std::string method;       // "GET" or "POST"; empty means GET
    std::string body;         // POST payload
    std::string cookie;       // value of the Cookie line: "a=1; b=2"
    std::string proxy;        // "host:port" of an HTTP proxy; blank means direct
    std::string extraHeaders; // header lines, each ending in "\r\n"
    std::string user;         // server credentials (RequestWorker only)
    std::string password;
    bool wantCookies = false;    // collect the cookies the answer sets
    bool wantHeaders = false;    // return the raw header block of the answer
    bool storeCookies = false;   // file received cookies in the cookie store
    bool followRedirects = true; // PageRequestWorker only; RequestWorker always follows
    // RequestWorker only: the kept connections to send the request over; none: a connection
    // of its own, closed at the end of the exchange.
    std::shared_ptr<ConnectionPool> connections;
    // RequestWorker over kept connections only: an answer this refuses (one that may belong to
    // another request) ends the connection it came over, so that nobody else reads from it.
    std::function<bool(const std::string& body)> answerCheck;
};

struct FetchResult {
    // True when the worker delivered its final result. False after a time-out, and from
    // RequestWorker when the server was never reached or the transfer broke off (PageRequestWorker
    // then delivers an empty result instead).
    bool completed = false;
    // PageFetch only: the deadline passed and `body` is the time-out text.
    bool timedOut = false;
    // RequestWorker's exchanges: why no answer came (None when one came).
    FetchFailure failure = FetchFailure::None;
    long status = 0;     // the final answer's status code; 0 when none came
    std::string body;    // the whole entity body
    std::string headers; // raw header block of the final answer: status line, lines, "\r\n"
    std::string cookies; // cookie list in the worker's format
};

} // namespace net
