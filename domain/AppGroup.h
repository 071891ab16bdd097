#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {
class DefaultsSuite;
}

// The one place the main program, the widget and extensions share: a private directory
// under the user's data directory, named after the group.
namespace pinora::AppGroup {

inline const QString identifier = QStringLiteral("group.com.brackwell.Pinora");

// `$XDG_DATA_HOME/group.com.brackwell.Pinora`, made with mode 0700 when missing.
// Looked up on every call; nothing when the directory cannot be had.
std::optional<QString> containerPath();

// The same directory as a file URL.
std::optional<QUrl> containerURL();

// The preferences every process of the group shares, kept inside the container.
// Made once per process on first use.
DefaultsSuite& defaults();

} // namespace pinora::AppGroup
