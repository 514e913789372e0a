#pragma once
// What the shop owner should do about the code a gateway gave when a product could not be
// fetched: one sentence in Chinese per kind of refusal, for the log line of a product that gave up.

#include "package/ProductApi.h"

#include <string>
#include <string_view>

namespace package {

// The code a JSON answer carries when the product is not in the app's pushed list.
inline constexpr std::string_view kNotPushedCode = "ProductNotInPushedList";
// The code of a refused member token (none, expired, or not of this app).
inline constexpr std::string_view kTokenRefusedCode = "401";

// True when the error is about the member's access token (missing, expired or invalid).
bool IsTokenRefusal(std::string_view code, std::string_view message);
// True when the error says the product is not in the app's pushed list.
bool IsNotPushedRefusal(std::string_view code, std::string_view message);

// The advice (GBK, no line end) for `code` and `message` (UTF-8) of an answer to `api`; empty
// when the program has nothing to add.
std::string GatewayCodeAdvice(std::string_view code, std::string_view message, ProductApi api);

} // namespace package
