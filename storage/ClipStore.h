#pragma once

#include "ImageStore.h"
#include "ModelConfiguration.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "Result.h"
#include "Schema.h"

#include <QString>

#include <memory>

// How the one store of cards and folders is described and opened. Every process builds
// its configuration the same way, so all of them open the same file:
// "<container>/default.store", the container being "$XDG_DATA_HOME/<app group id>".
namespace pinora::ClipStore {

// Folder and ClipCard at version 1.0.0; records materialise as Folder and ClipCard.
Schema schema();

// The shared store in the group's container: on disk, saving allowed.
ModelConfiguration configuration(const QString& appGroupID);

// Why the main program would not open the store, as the code of an Error in `errorDomain`.
inline const QString errorDomain = QStringLiteral("clip_store");
enum class Failure {
    // The store file is there but empty while what a library leaves (the image files of
    // cards, the images folder's mark of its store) remains beside it.
    emptyStoreBesideImages = 1,
    // The store file is gone while what a library leaves remains beside it.
    missingStoreBesideImages = 2,
};

// Whether the store may be opened over what lies beside it. A missing store file, or an
// empty one (0 bytes, with no write-ahead log holding anything), next to the images of cards,
// or next to an images folder that a store has marked as its own (ImageOwnership), is a
// library whose store was lost (deleted, a failed restore, a full disk), not one never made:
// opening it would start an empty library in the user's place, so it is refused with
// Failure::missingStoreBesideImages or Failure::emptyStoreBesideImages and everything stays
// as it is for a reset to move aside. Without either, no store was ever here: a first start.
Status checkNotLost(const ModelConfiguration& configuration, const ImageStore& images);

// Opens the store, creating the container (mode 0700), the file and its schema when
// missing. Open failures (a damaged file, another schema) come back unchanged. Only the
// main program's launch (past checkNotLost) and its reset begin a store this way.
Result<std::shared_ptr<ModelContainer>> makeContainer(const ModelConfiguration& configuration);

// Opens the store that is there, for every writer once the program runs. A store file
// gone from under a running program is the user's library lost, not a place for a new one:
// it fails with PersistenceError::storeMissing (an emptied file, with missingSchema) and
// nothing is made; what the writer was saving stays its own to keep.
Result<std::shared_ptr<ModelContainer>> openContainer(const ModelConfiguration& configuration);

// Whether an open or a write failed because the store file is gone or emptied.
bool isMissing(const Error& error);

// A context on a container of its own that reads what is on disk now and may not save.
// It never creates nor changes the store: a missing file fails, and so does one without
// schema (an empty file), with PersistenceError::missingSchema. Making and finishing the
// store is the main program's, which knows whether an empty file is a lost library.
Result<std::unique_ptr<ModelContext>> makeReadingContext(const ModelConfiguration& configuration);
std::unique_ptr<ModelContext> makeReadingContext(const QString& appGroupID);

// The same, kept open on this thread for the next reader of the same store file, so that
// frequent short reads do not open a connection each. It holds no objects between reads:
// every fetch sees what other processes committed meanwhile. A store file replaced under
// the same path gets a reader of its own. Valid until the next call on this thread.
Result<ModelContext*> threadReadingContext(const ModelConfiguration& configuration);

// Removes the store file and its "-wal" and "-shm" companions under the "write" lease.
// Nothing to do for a store in memory, or when none of the files exists (no lease is
// taken then). Every container of this process on the store must be closed first,
// otherwise PersistenceError::storeStillOpen and nothing is removed.
Status deleteStoreFiles(const ModelConfiguration& configuration);

// Reads one card id through a reader, ignoring every error.
void warmUp(const ModelConfiguration& configuration);

} // namespace pinora::ClipStore
