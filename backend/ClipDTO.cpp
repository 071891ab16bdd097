/*
 * Converts cards between their structs and the backend's JSON. Dates pass through RFC3339 and
 * inline content through Base64 in both directions, and each representation encodes and reads
 * itself. When reading, the JSON path goes along with every nested value so that an error can tell
 * where it arose.
 */
#include "ClipDTO.h"

#include "Base64.h"
#include "RFC3339.h"
#include "StrictJson.h"
#include "WireCoding.h"

namespace pinora {

QByteArray ClipUpsertDTO::encode() const
{
    // The representations are already JSON text, so they are only joined: two of them, a and b,
    // give [a,b], and none gives [].
    QByteArray list = "[";
    for (qsizetype i = 0; i < representations.size(); ++i) {
        if (i > 0)
            list += ',';
        list += representations.at(i).encode();
    }
    list += ']';

    json::ObjectWriter writer;
    writer.add("folderId", folderId)
        .add("createdAt", RFC3339::write(createdAt))
        .add("updatedAt", RFC3339::write(updatedAt))
        .add("deviceId", deviceId)
        .add("primaryType", primaryType)
        .add("title", title)
        .add("sortKey", sortKey)
        .add("canonicalMime", canonicalMime)
        .add("canonicalUti", canonicalUti);
    // Tests for presence, not length: empty content is still written, as an empty string. Base64
    // is plain ASCII, so the Latin-1 conversion loses nothing.
    if (contentInline)
        writer.add("contentInline", QString::fromLatin1(Base64::encode(*contentInline)));
    if (blobId)
        writer.add("blobId", *blobId);
    // Added raw because the list is finished JSON; as an ordinary string it would be quoted and
    // escaped.
    writer.addRaw("representations", list);
    return writer.bytes();
}

namespace {

QByteArray readBytes(const QJsonValue& value, const QString& path)
{
    const QString text = json::asString(value, path);
    // Text that is a valid JSON string but not Base64 is reported as corrupted data at this path,
    // not as a wrong type.
    auto bytes = Base64::decode(QStringView(text));
    if (!bytes)
        json::fail(json::DecodeError::Kind::dataCorrupted, path,
                   QStringLiteral("invalid Base64 data"));
    return *bytes;
}

} // namespace

ClipDTO ClipDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    const auto date = [&](const char* key) {
        return RFC3339::read(object.required(key), object.path(key));
    };
    ClipDTO out;
    out.id = object.string("id");
    out.folderId = object.string("folderId");
    out.createdAt = date("createdAt");
    out.updatedAt = date("updatedAt");
    if (auto deleted = object.optional("deletedAt"))
        out.deletedAt = RFC3339::read(*deleted, object.path("deletedAt"));
    out.primaryType = object.string("primaryType");
    out.title = object.optionalString("title");
    out.sortKey = object.string("sortKey");
    out.canonicalMime = object.string("canonicalMime");
    out.canonicalUti = object.optionalString("canonicalUti");
    if (auto inlineValue = object.optional("contentInline"))
        out.contentInline = readBytes(*inlineValue, object.path("contentInline"));
    out.blobId = object.optionalString("blobId");
    out.byteSize = object.optionalInteger("byteSize");
    out.blobUrl = object.optionalString("blobUrl");
    // A missing list stays unset, so a caller can tell it from a list that is present but empty.
    if (auto list = object.optional("representations"))
        out.representations = readArray<RepresentationDTO>(
            json::asArray(*list, object.path("representations")), object.path("representations"));
    return out;
}

} // namespace pinora
