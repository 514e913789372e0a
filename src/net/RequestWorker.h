#pragma once
// The two request workers: each carries out exactly one HTTP exchange on a thread of its own,
// reading its FetchRequest from the exchange record and writing its FetchResult back.
//
// RequestWorker serves TimedFetch: http:// and https:// (a secure address may redirect to a
// plain one, never the other way round), redirects always followed, the caller's cookie sent alone
// unless storeCookies asks for the cookie store, outputs only on request. A transfer that never
// reached a server or broke off leaves no result.
//
// PageRequestWorker serves PageFetch: http:// and https://, redirects by the request's flag
// (always for https), a caller's User-Agent line also used as the agent, header block and
// cookies always captured and filed. A failed transfer gives an empty result.

namespace net {

class ExchangeFile;

void RequestWorker(ExchangeFile& file);
void PageRequestWorker(ExchangeFile& file);

} // namespace net
