#pragma once

#include "ClipDTO.h"
#include "Error.h"
#include "FolderDTO.h"
#include "StrictJson.h"

#include <QList>

namespace pinora {

// A record of a page that is valid JSON but cannot be read as a record: left out, so that
// the rest of the page still lands and the cursor moves past it.
struct SkippedRecordDTO {
    enum class Kind { folder, clip };
    Kind kind = Kind::clip;
    // The record's "id" when it could be read as text, else empty.
    QString id;
    Error error;
};

// One page of server changes; an empty page still carries both lists. A page that is not
// JSON, or whose own fields are missing or of the wrong type, fails as a whole.
struct SyncResponseDTO {
    QList<FolderDTO> folders;
    QList<ClipDTO> clips;
    qint64 nextCursor = 0;
    bool hasMore = false;
    QList<SkippedRecordDTO> skipped;

    // A string that is not UTF-8 costs its record, not the page.
    static constexpr json::BadText badText = json::BadText::mark;

    static SyncResponseDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
