/*
 * Replaces an open file's access list with a single entry granting the process's user full access,
 * with inheritance from the folder blocked. The user's security identifier is read from the
 * process token into a buffer the caller owns, and the returned pointer stays valid only while
 * that buffer lives.
 */
#include "platform/windows/OwnerOnly.h"

#include <aclapi.h>
#include <vector>

namespace platform::windows {
namespace {

// The security identifier of the user the process runs as, in `buffer`.
PSID CurrentUser(std::vector<unsigned char>& buffer) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    DWORD size = 0;
    // This first call passes no buffer and serves only to learn the needed size.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    // The identifier points into `buffer`, not into a copy.
    return ok ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

} // namespace

bool RestrictToCurrentUser(HANDLE file) {
    std::vector<unsigned char> user;
    const PSID sid = CurrentUser(user);
    if (!sid)
        return false;
    // One entry: the user, every right.
    std::vector<unsigned char> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* acl = reinterpret_cast<PACL>(list.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid))
        return false;
    // The protected flag stops entries from the parent folder from being inherited.
    return SetSecurityInfo(file, SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, acl, nullptr) == ERROR_SUCCESS;
}

} // namespace platform::windows
