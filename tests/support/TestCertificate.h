#pragma once
// A certificate for 127.0.0.1 made afresh for one test, with its private key: the test's TLS
// server presents it and the test's clients trust it. Nothing of it outlives the test.

#include <string>

namespace testing_support {

struct TestCertificate {
    std::string certificatePath; // PEM
    std::string keyPath;         // PEM
};

// Writes a self-signed certificate for the address 127.0.0.1, valid for a day, and its key
// into `folder`. Empty paths when it could not be made.
TestCertificate MakeTestCertificate(const std::string& folder);

} // namespace testing_support
