#pragma once

#include "Result.h"

#include <QList>

#include <memory>

namespace pinora {

class ClipLocalStore;
class Folder;

// Deletes folders with all their cards, keeping what the backend must still learn about.
namespace FolderDeletion {

// Two saves under the "write" lease. The first marks the folders and every card whose
// folderID names one of them (soft-deleted ones too) as deleted. The second removes the
// cards, with their image files, except those that must survive as deletion records: a
// card with needsSync that may be on the backend stays, detached from its folder and
// soft-deleted. The folder rows stay as deletion records unless `permanently`, as when the
// backend itself deleted them.
//
// A failed first save puts every value back on the objects; a failed second save rolls the
// context back, leaving what the first save committed. Call on the thread that owns the
// store's context.
Status remove(const QList<std::shared_ptr<Folder>>& folders, ClipLocalStore& store,
              bool permanently);

} // namespace FolderDeletion
} // namespace pinora
