#pragma once

#include "ImageStore.h"
#include "Result.h"

#include <QString>

#include <optional>

namespace pinora {

class ModelContainer;
class ModelContext;

// Which store the images folder belongs to. A store carries an identifier from the moment it
// is made, and the folder names the identifier of its store in a hidden marker file. Only a
// folder that names the store looked into may lose files as orphans of that store: the images
// of a library whose store file was lost, emptied or replaced are all that is left of its
// cards, and no other store's view of them tells which are orphans.
//
// A folder with no image in it belongs to whichever store claims it, since nothing can be
// lost. A folder with images and no marker next to a store made before stores carried an
// identifier is that store's only when one of its cards (soft-deleted ones too) owns one of
// the files: then the two were used together, and the store is given an identifier and the
// folder the marker. Anything else is left as it is.
namespace ImageOwnership {

// The marker's name in the images folder; hidden, so no listing of images sees it.
inline const QString markerName = QStringLiteral(".library");

enum class Standing {
    // The marker names the store.
    owned,
    // The folder held no image and has just been marked as the store's.
    claimed,
    // A store of older making and the unmarked folder its cards use, marked as one now.
    adopted,
    // The marker names another store.
    otherStore,
    // Images that no marker ties to the store.
    unproven,
};

// Whether files of the folder may be removed as the store's orphans.
bool mayClean(Standing standing);
// What the standing says, for log lines.
const char* describe(Standing standing);

// The identifier the folder's marker names; nothing without a readable marker.
std::optional<QString> marker(const ImageStore& images);

// For a store that has just opened: marks a folder that holds no image as the store's.
// Never writes the store: a store of older making is left to `settle`, and reads as
// unproven here. Reads the marker and the store's identifier, lists the folder only when the
// marker names another store or none, and writes the marker at most.
Result<Standing> claimIfEmpty(const ModelContainer& container, const ImageStore& images);

// The same for a store whose identifier (nothing for a store of older making) has been
// read: touches no store, only the folder, and so runs on any thread.
Result<Standing> claimIfEmpty(const std::optional<QString>& identifier, const ImageStore& images);

// For the orphan clean-up, on the thread of `context`: claimIfEmpty, and the adoption of the
// folder by a store of older making, which gives the store its identifier under the store's
// "write" lease.
Result<Standing> settle(ModelContext& context, const ImageStore& images);

} // namespace ImageOwnership
} // namespace pinora
