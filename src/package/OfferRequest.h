#pragma once
// The signed offer.get request: the signature, the request address, the credential rotation of
// one worker and the retries with the next credential when the gateway answers with an error.

#include "package/WorkerContext.h"

#include <string>
#include <string_view>

namespace package {

// The returnFields value, sent and signed unchanged, commas included.
extern const char kOfferFieldList[];

// The path of the gateway's error text: the child msg of the root, whatever the root is called.
inline constexpr std::string_view kErrorMessagePath = "@1/msg";

// The URL path after "/openapi/", the app key, then every parameter's name followed by its
// value in ascending byte order of the names.
std::string SignatureBaseText(const std::string& offerId, const ApiCredential& credential);

// The gateway's signature of a base text: HMAC-SHA1 under the app secret, as 40 upper-case hex
// digits.
std::string ApiSignature(std::string_view appSecret, std::string_view baseText);

// ApiSignature of the offer request's base text.
std::string OfferSignature(const std::string& offerId, const ApiCredential& credential);

// The app key as it stands in a request's path: letters, digits and "-._~" as they are, every
// other byte percent-encoded, so the gateway reads back exactly the key that was signed.
std::string AppKeyInPath(std::string_view appKey);

// The gateway setting without a scheme it may name ("https://gw:443" -> "gw:443"): the legacy
// requests always go over http:// to that host.
std::string GatewayHostOnly(const std::string& gateway);

// "http://" + gateway host + the signed offer.get address. Nothing is percent-encoded but an
// app key of other characters than letters, digits and "-._~".
std::string BuildOfferUrl(const std::string& gatewayHost, const std::string& offerId,
                          const ApiCredential& credential);

// One rotation step of a worker's cursor over `count` credentials: back to 0 after the last,
// then one on. Returns the 1-based position of the credential to use.
int NextCredentialPosition(int& cursor, std::size_t count);

// An error answer: one with an error text, or one about another product than `offerId` (a
// stale or repeated answer that came out of turn).
bool IsErrorAnswer(const xml::XmlDocument& answer, const std::string& offerId);

// The offer id an answer's bytes name first; empty when they name none. Cheap: no parse.
std::string AnsweredOfferId(std::string_view body);

// Fetches the offer into ctx.document, retrying with the next credential while the answer is an
// error answer, at most once per credential. No answer at all (no connection, a time-out) is
// not retried. When the product cannot produce a row, ctx.failure says why. Returns false only
// when the run was stopped at a safe point.
bool RequestOffer(WorkerContext& ctx, const std::string& offerId);

} // namespace package
