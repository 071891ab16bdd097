/*
 * Writes the small request bodies for blobs and push tokens as JSON and reads the blob answers
 * back. The values are taken as they come: addresses, methods and header fields are not judged
 * here, so a caller has to check them before use.
 */
#include "BlobDTO.h"

#include "StrictJson.h"

namespace pinora {

QByteArray BlobCreateRequestDTO::encode() const
{
    return json::ObjectWriter().add("sha256", sha256).add("sizeBytes", sizeBytes).bytes();
}

BlobCreateResponseDTO::Upload BlobCreateResponseDTO::Upload::read(const QJsonValue& value,
                                                                  const QString& path)
{
    const json::Object object(value, path);
    Upload out;
    out.url = object.string("url");
    out.method = object.string("method");
    // An empty "headers" object gives an empty map, while a missing one leaves the optional unset.
    if (auto headers = object.optional("headers")) {
        const json::Object fields(*headers, object.path("headers"));
        QMap<QString, QString> map;
        for (const QString& key : fields.raw().keys())
            map.insert(key, fields.string(key));
        out.headers = map;
    }
    return out;
}

BlobCreateResponseDTO BlobCreateResponseDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    BlobCreateResponseDTO out;
    out.blobId = object.string("blobId");
    out.alreadyUploaded = object.boolean("alreadyUploaded");
    // The ticket may be missing, as when the content is already stored; the caller decides whether
    // that is acceptable.
    if (auto upload = object.optional("upload"))
        out.upload = Upload::read(*upload, object.path("upload"));
    return out;
}

BlobURLDTO BlobURLDTO::read(const QJsonValue& value, const QString& path)
{
    return BlobURLDTO{json::Object(value, path).string("url")};
}

QByteArray PushTokenRequestDTO::encode() const
{
    return json::ObjectWriter().add("token", token).bytes();
}

} // namespace pinora
