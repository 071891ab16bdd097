#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

// The files of one on-disk store and the record of which stores this process has open.
namespace pinora::StoreFiles {

// "<store>-wal", "<store>-shm" and the store itself, in the order they are removed.
QStringList files(const QString& storePath);

// Whether a container of this process still has the store open. Containers register
// themselves while they live.
bool isOpen(const QString& storePath);
void retain(const QString& storePath);
void release(const QString& storePath);

// Removes the three files; a missing file is no error. Removing the files of a store
// that a container of this process still has open would leave that connection writing
// into an unlinked file while a new store appears beside it, so it is refused with
// PersistenceError::storeStillOpen and nothing is removed. Any other failure stops at
// that file and is returned as a POSIX error; files before it stay removed.
Status remove(const QString& storePath);

} // namespace pinora::StoreFiles
