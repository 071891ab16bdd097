#pragma once

#include "SmartFolder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pinora {
class DefaultsSuite;
}

// Which smart folders are hidden, one setting shared by the main window, the menu bar,
// the widget and extensions through the app-group suite. The stored text is the raw
// values of the hidden smart folders joined by "," with no spaces, in declaration order;
// the empty text hides none, a missing key means the default. Nothing is cached.
//
// Every operation takes the suite to use; without one it is the app-group suite.
namespace pinora::SmartFolderVisibility {

inline const QString storageKey = QStringLiteral("hiddenSmartFolders");

// The smart folders hidden by default ("images").
QString defaultRaw();

// The stored text, or defaultRaw() when the key holds none.
QString storedRaw(DefaultsSuite& suite);
QString storedRaw();

QString raw(const QSet<SmartFolder>& hiding);
// Pieces between commas are matched exactly, letter case and spaces included; empty pieces
// and names of no smart folder are passed over.
QSet<SmartFolder> hidden(const QString& raw);

// Stores the default when the key holds no text; an existing choice, even the empty one,
// stays.
void applyDefaults(DefaultsSuite& suite);
void applyDefaults();

// For both: `hiddenRaw` as given, the empty text included; nothing means the stored text.
QList<SmartFolder> visible(const std::optional<QString>& hiddenRaw, DefaultsSuite& suite);
QList<SmartFolder> visible(const std::optional<QString>& hiddenRaw = std::nullopt);
bool isHidden(SmartFolder folder, const std::optional<QString>& hiddenRaw, DefaultsSuite& suite);
bool isHidden(SmartFolder folder, const std::optional<QString>& hiddenRaw = std::nullopt);

} // namespace pinora::SmartFolderVisibility
