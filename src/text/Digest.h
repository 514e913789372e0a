#pragma once
// Digests and byte encodings over GBK texts, on the system's cryptography (platform/Crypto.h).

#include <string>
#include <string_view>

namespace text {

// HMAC-SHA1 of `message` under `key`, as 40 lower-case hex digits.
std::string HmacSha1Hex(std::string_view key, std::string_view message);

// MD5 of the text's bytes (GBK), as 32 lower-case hex digits.
std::string Md5Hex(std::string_view text);

// Characters 9 to 24 of Md5Hex (16 hex digits).
std::string Md5Hex16(std::string_view text);

// Every byte of the text as "%" and two upper-case hex digits.
std::string PercentEncodeText(std::string_view text);

// Letters, digits and "-._~" as they are, every other byte as "%" and two upper-case hex digits:
// a value inside an address or a form body.
std::string PercentEncodeUnreserved(std::string_view text);

// Bytes as hex digits, lower-case.
std::string HexLower(const unsigned char* bytes, std::size_t size);

// Frees what the digest library keeps for the calling thread. A thread that has used the
// digests calls it before it tells anyone it has ended, so a program that ends then never
// races the library's own clean-up at exit.
void ReleaseDigestThreadState();

} // namespace text
