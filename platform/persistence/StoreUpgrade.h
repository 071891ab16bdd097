#pragma once

#include "ModelConfiguration.h"
#include "ModelContainer.h"
#include "Result.h"
#include "Schema.h"

#include <QString>

namespace pinora::StoreUpgrade {

// Whether the store file is of a former layout that the next writable open moves over to
// this one: a read of its version, without waiting on other processes. False when the file
// is missing, current or unreadable (the open then says what is wrong).
bool awaits(const Schema& schema, const ModelConfiguration& configuration);

// The free space the move takes at its peak, in bytes, compaction included: every body is
// written once more and the card table once without them, all through the log while the
// old pages are still in use; SQLite keeps the old card pages the statement changes among
// its temporary files meanwhile, and those share the disk with the store on most desktops.
// Then the store is compacted (see compactionSpaceNeeded). A little over three times the
// store's size with its log; none for a store that does not await the move.
qint64 spaceNeeded(const Schema& schema, const ModelConfiguration& configuration);

// The free space compacting a store of `liveBytes` in use takes at its peak: a copy of
// them among SQLite's temporary files, and once more in the log.
qint64 compactionSpaceNeeded(qint64 liveBytes);

// Whether the compaction after the move is still owed (it found no room, or the program
// stopped before it); a read, as `awaits`.
bool owesCompaction(const ModelConfiguration& configuration);

// Compacts the store of `container` if that is still owed and its disk has room for it
// now; insufficientSpace where it has not. The store stays whole whatever happens.
// Takes seconds for a large library: never on the GUI thread.
Status finishCompaction(ModelContainer& container);

} // namespace pinora::StoreUpgrade
