#pragma once

#include <QString>

namespace pinora {
class DefaultsSuite;
}

// The two suites of the program, one shared instance of each per process.
namespace pinora::DefaultsSuites {

inline const QString appGroupIdentifier = QStringLiteral("group.com.brackwell.Pinora");

// Per-machine settings of this program: `$XDG_CONFIG_HOME/Pinora/<bundle id>.json`.
DefaultsSuite& standard();

// What the main program, the widget and extensions share, inside the app-group
// container: `$XDG_DATA_HOME/group.com.brackwell.Pinora/group.com.brackwell.Pinora.json`.
// The container is made with mode 0700 when missing.
DefaultsSuite& appGroup();

// `$XDG_CONFIG_HOME/Pinora/<suiteName>.json`.
QString standardPath(const QString& suiteName);
QString appGroupPath();

} // namespace pinora::DefaultsSuites
