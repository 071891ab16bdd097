#pragma once

#include "CaptureReadError.h"
#include "CaptureSnapshot.h"
#include "ClipRepresentation.h"
#include "ClipType.h"
#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pinora::ClipboardCapture {

// The content of one card that is not stored yet.
struct Pending {
    ClipType type = ClipType::text;
    // The plain text, the link, the HTML or the colour code; empty for image and other.
    QString content;
    // The canonical bytes of an image or other card; absent for every text-like type.
    std::optional<QByteArray> bytes;
    QString canonicalMime;
    QString canonicalUTI;
    // What is kept beside the canonical content, already within the storage bounds.
    QList<ClipRepresentation> representations;

    friend bool operator==(const Pending&, const Pending&) = default;
};

// Records from this many on are not looked at.
inline constexpr int maxPendingRecords = 50;

// What the records of a paste or drop become as cards, in record order. Records with
// nothing usable are left out without a word; anything that cannot be held (a file that
// is no image, a text over the content limit, a document type) fails the whole call, so
// the user hears why instead of getting part of what they copied. Reads the files that
// records name, decodes images and converts rich text: call it off the GUI thread, or
// use `pending`.
Result<QList<Pending>, ReadError> pendingContents(const Snapshot& snapshot);

// pendingContents on the shared thread pool.
QCoro::Task<Result<QList<Pending>, ReadError>> pending(Snapshot snapshot);

} // namespace pinora::ClipboardCapture
