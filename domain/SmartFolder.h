#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>

namespace pinora {

// Computed views over the cards of every folder. They have no folder record; a fixed
// id lets selections and the widget store them like folders.
enum class SmartFolder { recents, images };

constexpr std::array<SmartFolder, 2> allSmartFolders()
{
    return {SmartFolder::recents, SmartFolder::images};
}

// "recents", "images".
QString rawValue(SmartFolder folder);
std::optional<SmartFolder> smartFolderFromRawValue(QStringView raw);

// 00000000-0000-0000-0000-00005A000001 and …002.
QUuid smartFolderId(SmartFolder folder);
std::optional<SmartFolder> smartFolderFromId(const QUuid& id);
bool isSmartFolder(const QUuid& id);

// The most cards the folder shows; nothing for no limit.
std::optional<int> cardLimit(SmartFolder folder);
bool isHiddenByDefault(SmartFolder folder);

} // namespace pinora
