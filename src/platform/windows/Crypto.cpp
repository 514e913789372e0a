// Digests on CNG (BCrypt). The algorithm providers are opened once and shared: CNG allows one
// provider to serve hashes on many threads at once.

#include "platform/Crypto.h"

#include <limits>
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

namespace platform {
namespace {

BCRYPT_ALG_HANDLE OpenProvider(const wchar_t* algorithm, ULONG flags) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, flags)))
        return nullptr;
    return provider;
}

// One hash of `bytes` (keyed with `key` for an HMAC provider) into `digest`.
template <std::size_t N>
bool Hash(BCRYPT_ALG_HANDLE provider, std::string_view key, std::string_view bytes,
          std::array<unsigned char, N>& digest) {
    constexpr std::size_t kMost = std::numeric_limits<ULONG>::max();
    if (!provider || key.size() > kMost)
        return false;
    // CNG takes the key and the bytes as writable pointers but never writes through them.
    auto* secret = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0,
                                         key.empty() ? nullptr : secret,
                                         static_cast<ULONG>(key.size()), 0)))
        return false;
    bool ok = true;
    // The bytes in pieces a ULONG can count.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const std::size_t piece = std::min(bytes.size() - done, kMost);
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done));
        ok = BCRYPT_SUCCESS(BCryptHashData(hash, data, static_cast<ULONG>(piece), 0));
        done += piece;
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), N, 0));
    BCryptDestroyHash(hash);
    return ok;
}

} // namespace

std::optional<Sha1Digest> HmacSha1(std::string_view key, std::string_view message) {
    static const BCRYPT_ALG_HANDLE provider =
        OpenProvider(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    Sha1Digest digest{};
    if (!Hash(provider, key, message, digest))
        return std::nullopt;
    return digest;
}

std::optional<Md5Digest> Md5(std::string_view bytes) {
    static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_MD5_ALGORITHM, 0);
    Md5Digest digest{};
    if (!Hash(provider, {}, bytes, digest))
        return std::nullopt;
    return digest;
}

void ReleaseCryptoThreadState() {}

} // namespace platform
