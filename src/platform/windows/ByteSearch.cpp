/*
 * Finds the last position of a byte in a buffer, scanning backward; null if none.
 */
#include "platform/ByteSearch.h"

namespace platform {

const char* FindLastByte(const char* data, std::size_t size, char byte) {
    for (const char* at = data + size; at != data;)
        if (*--at == byte)
            return at;
    return nullptr;
}

} // namespace platform
