#include "SyncResponseDTO.h"

#include "StrictJson.h"
#include "WireCoding.h"

namespace pinora {

SyncResponseDTO SyncResponseDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    SyncResponseDTO out;
    out.folders = readArray<FolderDTO>(object.array("folders"), object.path("folders"));
    out.clips = readArray<ClipDTO>(object.array("clips"), object.path("clips"));
    out.nextCursor = object.integer("nextCursor");
    out.hasMore = object.boolean("hasMore");
    return out;
}

} // namespace pinora
