/*
 * Root is judged by the effective user id, so setuid counts.
 */
#include "platform/Privileges.h"

#include <unistd.h>

namespace platform {

bool RunsAsRoot() {
    return geteuid() == 0;
}

} // namespace platform
