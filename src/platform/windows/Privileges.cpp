/*
 * Windows has no root user, so the answer is always false.
 */
#include "platform/Privileges.h"

namespace platform {

bool RunsAsRoot() {
    return false;
}

} // namespace platform
