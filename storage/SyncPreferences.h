#pragma once

#include "Result.h"

#include <QString>

#include <optional>

// Sync state every process of the app group must see: the auto-sync switch in the shared
// defaults suite, and two marker files in the container, each holding one user identifier
// as UTF-8 text exactly as it was set (no newline, no trimming):
//   "sync.pendingSignOutUserID"  a sign-out of that user began and its reset has not ended;
//   "sync.localDataOwnerUserID"  the local store holds that user's data.
// Markers are replaced in one step and read fresh, except that the main program may keep
// the owner in memory. An absent file is no marker; an empty one is the empty identifier.
// Without a container every marker read and write fails with posix ENOENT.
namespace pinora::SyncPreferences {

inline const QString autoSyncKey = QStringLiteral("sync.autoEnabled");
inline const QString pendingSignOutFileName = QStringLiteral("sync.pendingSignOutUserID");
inline const QString localDataOwnerFileName = QStringLiteral("sync.localDataOwnerUserID");

// True unless a Boolean false is stored: before the first write automatic sync is on.
bool isAutoSyncEnabled();
void setAutoSyncEnabled(bool enabled);

Result<std::optional<QString>> readPendingSignOut();
// Writes the marker, or removes it for nothing; removing an absent marker succeeds.
Status setPendingSignOut(const std::optional<QString>& userID);

// Whether a sign-out concerns `userID`: a marker for that user, or any marker when no user
// is given. A marker that cannot be read counts as signing out.
bool isSigningOut(const std::optional<QString>& userID);

// The owner, from this process's cache once caching is on and a value is cached.
Result<std::optional<QString>> readLocalDataOwner();
Status setLocalDataOwner(const std::optional<QString>& userID);

// Keeps the owner in memory for the rest of this process's life. Only the main program,
// the one writer of the owner, turns this on; there is no way to turn it off.
void cacheLocalDataOwnerInThisProcess();

} // namespace pinora::SyncPreferences
