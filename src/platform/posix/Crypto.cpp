// Digests on OpenSSL's libcrypto.

#include "platform/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform {

std::optional<Sha1Digest> HmacSha1(std::string_view key, std::string_view message) {
    Sha1Digest digest{};
    unsigned int length = 0;
    // Nothing when OpenSSL reports failure or a digest length other than 20 bytes; the key size is
    // narrowed to the int HMAC takes.
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
              &length) ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

std::optional<Md5Digest> Md5(std::string_view bytes) {
    Md5Digest digest{};
    unsigned int length = 0;
    // The same check: a failed EVP_Digest or a length other than 16 bytes gives nothing.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

void ReleaseCryptoThreadState() {
    // Frees only the calling thread's OpenSSL state.
    OPENSSL_thread_stop();
}

} // namespace platform
