#pragma once

#include <QString>

#include <optional>

namespace pinora::DiskSpace {

// The bytes a user's process may still write in `folder` (statvfs); none when the file
// system does not say.
std::optional<qint64> available(const QString& folder);

} // namespace pinora::DiskSpace
