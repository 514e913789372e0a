#pragma once
// Searching bytes from the end, as fast as the C library can.

#include <cstddef>

namespace platform {

// The last `byte` in data[0, size), or nullptr when there is none.
const char* FindLastByte(const char* data, std::size_t size, char byte);

} // namespace platform
