#pragma once

#include "SmartFolder.h"

#include <QString>

namespace pinora {

struct FolderSummary;

// Names and symbols of folders and smart folders in switchers, menus and the widget.
namespace FolderDisplay {

QString smartFolderNameKey(SmartFolder folder);
QString smartFolderName(SmartFolder folder);
// "clock" for recents, "photo.stack" for images.
QString smartFolderIconName(SmartFolder folder);
// Every folder of the user's own: "folder.fill".
QString folderIconName();

// A smart folder is named by the string table, whatever name it was stored with.
QString name(const FolderSummary& summary);

} // namespace FolderDisplay
} // namespace pinora
