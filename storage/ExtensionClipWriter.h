#pragma once

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {
class ClipCard;
}

// How an extension process (share, keyboard) adds one new card to the shared store while
// the main program may be running: under the store's "write" lease, never during a
// sign-out, into the requested folder or the first one (seeding the starter folders into
// an empty library), marked for the main program to upload. Once saved, the widget reloads
// and every process hears that the library changed; a failure tells nobody.
//
// Each call opens its own container and context, so any thread may call. Nothing throws or
// is logged: failures come back as errors, unchanged when they are the store's, card
// creation's or the lease's.
namespace pinora::ExtensionClipWriter {

// Why the writer refused a card, as the code of an Error in `domain`.
enum class Failure {
    // A sign-out is pending: the library is about to be reset.
    accountReset = 1,
    // An image or other-data card without its blob files, or blobs that could not be written.
    missingAsset = 2,
};

inline const QString domain = QStringLiteral("extension_clip_writer");

Error error(Failure failure);
// The failure an error stands for, or none when it is another error.
std::optional<Failure> failure(const Error& error);

// Saves a new card (in no context yet) whose payload is already in place: image and
// other-data cards need their blob files in the shared image store first.
Status save(const std::shared_ptr<ClipCard>& card, const std::optional<QUuid>& folderID);

// Writes the card's two image files, then saves it as save() does; on any failure the
// card's blob files are removed again.
Status saveImage(const std::shared_ptr<ClipCard>& card, const QByteArray& original,
                 const QByteArray& thumbnail, const std::optional<QUuid>& folderID);

} // namespace pinora::ExtensionClipWriter
