#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pinora {
class DefaultsSuite;
}

// The current folder of each place that shows one — the main window, the widget, the
// keyboard and share extensions — kept in the shared app-group suite as upper-case UUID
// text, so that every process of the group sees the same choice. Nothing is cached: every
// read goes to the suite. A missing key, a value that is no string or text that is no
// UUID reads as no folder. The keys are never removed.
//
// Every operation takes the suite to use; without one it is the app-group suite.
namespace pinora::ExtensionPreferences {

inline const QString appFolderKey = QStringLiteral("lastFolderID");
inline const QString selectedFolderKey = QStringLiteral("widget.selectedFolderID");
inline const QString keyboardFolderKey = QStringLiteral("keyboard.selectedFolderID");
inline const QString shareFolderKey = QStringLiteral("share.selectedFolderID");

// The main window's folder; the main window writes the key itself.
std::optional<QUuid> appFolderID(DefaultsSuite& suite);
std::optional<QUuid> appFolderID();

std::optional<QUuid> selectedFolderID(DefaultsSuite& suite);
std::optional<QUuid> selectedFolderID();
void setSelectedFolderID(const QUuid& folderID, DefaultsSuite& suite);
void setSelectedFolderID(const QUuid& folderID);

std::optional<QUuid> keyboardFolderID(DefaultsSuite& suite);
std::optional<QUuid> keyboardFolderID();
void setKeyboardFolderID(const QUuid& folderID, DefaultsSuite& suite);
void setKeyboardFolderID(const QUuid& folderID);

std::optional<QUuid> shareFolderID(DefaultsSuite& suite);
std::optional<QUuid> shareFolderID();
void setShareFolderID(const QUuid& folderID, DefaultsSuite& suite);
void setShareFolderID(const QUuid& folderID);

} // namespace pinora::ExtensionPreferences
