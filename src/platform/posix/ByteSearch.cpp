#include "platform/ByteSearch.h"

#include <cstring>

namespace platform {

const char* FindLastByte(const char* data, std::size_t size, char byte) {
    // glibc's memrchr reads many bytes at a time.
    return static_cast<const char*>(memrchr(data, byte, size));
}

} // namespace platform
