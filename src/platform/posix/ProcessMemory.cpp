/*
 * Calls glibc's malloc_trim, keeping no padding at the heap top.
 */
#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace platform {

void ReturnUnusedMemory() {
    malloc_trim(0);
}

} // namespace platform
