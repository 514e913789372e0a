/*
 * Creates a new, uniquely named folder under the system temporary directory and removes it with
 * its contents on destruction. It also gives whole-file binary read and write helpers that take
 * UTF-8 paths.
 */
#include "support/TempDir.h"

#include "platform/Utf8Path.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
#ifdef _WIN32
    // mkdtemp's like: a new folder under a random name, tried until one is free.
    std::random_device random;
    // create_directory returns false when the name already exists, so a collision just moves on to
    // the next of the 100 attempts.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("tallowmere-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // and path_ is taken from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tallowmere-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are swallowed so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(platform::PathOfUtf8(path), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    // trunc replaces whatever the file held before.
    std::ofstream file(platform::PathOfUtf8(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testing_support
