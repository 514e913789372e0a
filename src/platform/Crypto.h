#pragma once
// The digests the engine signs and names things with, from the system's cryptography: OpenSSL's
// libcrypto on Linux, CNG (BCrypt) on Windows.

#include <array>
#include <optional>
#include <string_view>

namespace platform {

using Sha1Digest = std::array<unsigned char, 20>;
using Md5Digest = std::array<unsigned char, 16>;

// HMAC-SHA1 of `message` under `key`; nothing when the system's cryptography fails.
std::optional<Sha1Digest> HmacSha1(std::string_view key, std::string_view message);

// MD5 of the bytes; nothing when the system's cryptography fails.
std::optional<Md5Digest> Md5(std::string_view bytes);

// Frees what the cryptography library keeps for the calling thread (nothing to free on Windows).
void ReleaseCryptoThreadState();

} // namespace platform
