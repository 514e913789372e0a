/*
 * Fills the user's folders from Windows known folders, as UTF-8 with forward slashes: the profile
 * as home, roaming app data as config, and local app data as both data and cache.
 */
#include "platform/UserFolders.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/WideText.h"

namespace platform {
namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    return windows::Utf8Path(windows::KnownFolder(id));
}

} // namespace

UserFolders CurrentUserFolders() {
    UserFolders user;
    user.home = KnownFolder(FOLDERID_Profile);
    user.configHome = KnownFolder(FOLDERID_RoamingAppData);
    user.dataHome = KnownFolder(FOLDERID_LocalAppData);
    user.cacheHome = user.dataHome;
    user.documents = KnownFolder(FOLDERID_Documents);
    // Without a known documents folder, the profile serves.
    if (user.documents.empty())
        user.documents = user.home;
    return user;
}

} // namespace platform
