/*
 * Keeps one process-wide path behind a mutex, so threads may set and read it concurrently.
 */
#include "net/TrustedCertificates.h"

#include <mutex>

namespace net {
namespace {

std::mutex mutex;
std::string file;

} // namespace

void SetTrustedCertificateFile(std::string path) {
    std::lock_guard lock(mutex);
    file = std::move(path);
}

std::string TrustedCertificateFile() {
    std::lock_guard lock(mutex);
    return file;
}

} // namespace net
