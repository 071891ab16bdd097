/*
 * Decodes a sync answer so that one bad record doesn't cost the whole page. Folders and clips are
 * read one by one, and a record that fails goes to the skipped list both share, with its kind, id
 * and error. The arrays themselves, nextCursor and hasMore are read outside that guard, so a
 * failure there fails the answer.
 */
#include "SyncResponseDTO.h"

#include "WireCoding.h"

namespace pinora {

namespace {

// The record's id as text, when it has one that is valid text.
QString readableID(const QJsonValue& record)
{
    // toObject() of a non-object is empty, so a record of another type simply yields an empty id.
    const QJsonValue id = record.toObject().value(QStringLiteral("id"));
    if (!id.isString() || !QStringView(id.toString()).isValidUtf16())
        return {};
    return id.toString();
}

template <typename T>
QList<T> readRecords(const QJsonArray& array, const QString& path, SkippedRecordDTO::Kind kind,
                     QList<SkippedRecordDTO>& skipped)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue record = array.at(i);
        const QString recordPath = json::childPath(path, i);
        auto decoded = json::decode([&] {
            // Runs inside the guarded decode, so a record with invalid text is skipped like one
            // that can't be read.
            json::requireValidText(record, recordPath);
            return T::read(record, recordPath);
        });
        if (decoded)
            out.append(std::move(*decoded));
        else
            skipped.append({kind, readableID(record), decoded.error().toError()});
    }
    return out;
}

} // namespace

SyncResponseDTO SyncResponseDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    SyncResponseDTO out;
    out.folders = readRecords<FolderDTO>(object.array("folders"), object.path("folders"),
                                         SkippedRecordDTO::Kind::folder, out.skipped);
    out.clips = readRecords<ClipDTO>(object.array("clips"), object.path("clips"),
                                     SkippedRecordDTO::Kind::clip, out.skipped);
    out.nextCursor = object.integer("nextCursor");
    out.hasMore = object.boolean("hasMore");
    return out;
}

} // namespace pinora
