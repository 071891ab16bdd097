/*
 * Translates folders to and from JSON. The upsert body goes out without an id or a deletion date,
 * and a folder coming in may lack only deletedAt.
 */
#include "FolderDTO.h"

#include "RFC3339.h"
#include "StrictJson.h"

namespace pinora {

QByteArray FolderUpsertDTO::encode() const
{
    return json::ObjectWriter()
        .add("name", name)
        .add("sortOrder", sortOrder)
        .add("createdAt", RFC3339::write(createdAt))
        .add("updatedAt", RFC3339::write(updatedAt))
        .bytes();
}

FolderDTO FolderDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    FolderDTO out;
    out.id = object.string("id");
    out.name = object.string("name");
    out.sortOrder = object.integer("sortOrder");
    // The path handed along names the field, so a bad date is reported at createdAt rather than at
    // the folder.
    out.createdAt = RFC3339::read(object.required("createdAt"), object.path("createdAt"));
    out.updatedAt = RFC3339::read(object.required("updatedAt"), object.path("updatedAt"));
    if (auto deleted = object.optional("deletedAt"))
        out.deletedAt = RFC3339::read(*deleted, object.path("deletedAt"));
    return out;
}

} // namespace pinora
