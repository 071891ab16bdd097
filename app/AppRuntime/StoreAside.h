#pragma once

#include "ModelConfiguration.h"
#include "Result.h"

#include <QDateTime>
#include <QString>

// A store reset keeps what it replaces: the store file with its "-wal" and "-shm"
// companions, and the image directory, are renamed beside themselves under one dated
// name, so that nothing the user stored is lost and the old library can still be opened
// by hand ("default.store.reset-20261216-111500" with "…-wal" and "…-shm" beside it).
namespace pinora::StoreAside {

// "reset-<yyyyMMdd-HHmmss>" in UTC.
QString stamp(const QDateTime& now);

// Renames the store and its companions to "<store>.<stamp>" (with the same suffixes) under
// the store's "write" lease, the store file first. A second reset within the same second
// gets "<stamp>-2", "-3", …; nothing is ever overwritten. When a companion cannot be moved,
// the files moved so far are put back and the error returned. Refused with
// PersistenceError::storeStillOpen while a container of this process has the store open.
// Gives the new path of the store file, or the empty text when there was nothing to move.
// Blocks on the lease and the disk: not for the GUI thread.
Result<QString> moveStoreFiles(const ModelConfiguration& configuration, const QString& stamp);

// Renames `directory` to "<directory>.<stamp>" and tries to make an empty one (0700) in its
// place.
// Gives the new path, or the empty text when there was no directory. Not for the GUI thread.
Result<QString> moveDirectory(const QString& directory, const QString& stamp);

} // namespace pinora::StoreAside
