#include "support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace testing_support {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Builds the extension from its textual form, with the certificate as both issuer and subject. It
// returns false when the value does not parse or the extension cannot be added.
bool AddExtension(X509* certificate, int id, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (extension == nullptr)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

TestCertificate MakeTestCertificate(const std::string& folder) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate)
        return {};
    X509* x = certificate.get();
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Validity starts a minute in the past, which tolerates small clock differences, and ends 24
    // hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 60 * 60);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed.
    X509_set_issuer_name(x, name);
    // The IP subject alternative name lets clients verify the certificate by address, and CA:TRUE
    // lets a client use it as its own trust root. Signing comes last because the signature covers
    // every field set before it.
    if (!AddExtension(x, NID_subject_alt_name, "IP:127.0.0.1") ||
        !AddExtension(x, NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(x, key.get(), EVP_sha256()) == 0)
        return {};

    TestCertificate made{folder + "/certificate.pem", folder + "/key.pem"};
    std::unique_ptr<std::FILE, FileCloser> certificateFile(
        std::fopen(made.certificatePath.c_str(), "w"));
    std::unique_ptr<std::FILE, FileCloser> keyFile(std::fopen(made.keyPath.c_str(), "w"));
    // The private key is written without encryption. If a write fails after fopen, a partial file
    // can remain even though empty paths are returned.
    if (!certificateFile || !keyFile || PEM_write_X509(certificateFile.get(), x) != 1 ||
        PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return made;
}

} // namespace testing_support
