#pragma once

#include "ClipDTO.h"
#include "FolderDTO.h"

#include <QList>

namespace pinora {

// One page of server changes; an empty page still carries both lists.
struct SyncResponseDTO {
    QList<FolderDTO> folders;
    QList<ClipDTO> clips;
    qint64 nextCursor = 0;
    bool hasMore = false;

    static SyncResponseDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
