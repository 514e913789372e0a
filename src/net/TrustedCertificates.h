#pragma once
// Certificates that https transfers trust besides the system's: a PEM file the user names in
// the options file (a company's own certificate authority, or a test server's certificate).
// Every transfer made after the call uses it; an empty path trusts the system's alone.

#include <string>

namespace net {

void SetTrustedCertificateFile(std::string path);
std::string TrustedCertificateFile();

} // namespace net
