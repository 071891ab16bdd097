#pragma once

#include "ModelConfiguration.h"
#include "Schema.h"

#include <QString>

#include <optional>

namespace pinora::StoreUpgrade {

// Whether the store file is of a former layout that the next writable open moves over to
// this one: a read of its version, without waiting on other processes. False when the file
// is missing, current or unreadable (the open then says what is wrong).
bool awaits(const Schema& schema, const ModelConfiguration& configuration);

// The free space the move takes at its peak, in bytes: every body is written once more and
// the card table once without them, all through the log while the old pages are still in
// use, and then the store is compacted. A little over twice the store's size with its log.
qint64 spaceNeeded(const ModelConfiguration& configuration);

// The bytes a user's process may still write in `folder` (statvfs); none when the file
// system does not say.
std::optional<qint64> freeSpace(const QString& folder);

} // namespace pinora::StoreUpgrade
