/*
 * Stores one JSON file per widget instance in a directory of the app-group container and answers
 * questions from those files. recordInstance, record and removeInstance go from a UUID to a file
 * name, while instances() goes from the listed names back to UUIDs, so recordPath and readRecord
 * must agree on the name format. readObject decides what counts as a record for both ways of
 * reading. Nothing is cached: each call finds the directory and looks at the disk again.
 */
#include "WidgetInstallation.h"

#include "AppGroup.h"
#include "LocalFiles.h"
#include "Log.h"
#include "LogFormat.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace pinora::WidgetInstallation {

namespace {

const QString recordSuffix = QStringLiteral(".json");
// A record holds an instance's kind.
constexpr qint64 maxRecordBytes = 64 * 1024;

QString recordPath(const QString& dir, const QUuid& id)
{
    return QDir(dir).filePath(uuidText(id) + recordSuffix);
}

// The record in a file: a JSON object naming a kind; nothing for anything else.
std::optional<QJsonObject> readObject(const QString& path)
{
    const Result<std::optional<QByteArray>> bytes = LocalFiles::readWhole(path, maxRecordBytes);
    // A failed read and an absent file give the same answer, so callers cannot tell them apart.
    if (!bytes || !*bytes)
        return std::nullopt;
    // Malformed JSON or a top-level array yields an empty object here, and a "kind" that is not a
    // string reads as empty text. The one test below therefore rejects [1], {} and {"kind": 5}
    // alike.
    const QJsonObject object = QJsonDocument::fromJson(**bytes).object();
    if (object.value(QStringLiteral("kind")).toString().isEmpty())
        return std::nullopt;
    return object;
}

// The instance a record file describes; nothing for anything that is not a record.
std::optional<Instance> readRecord(const QString& dir, const QString& name)
{
    if (!name.endsWith(recordSuffix))
        return std::nullopt;
    const std::optional<QUuid> id = parseUuid(QStringView(name).chopped(recordSuffix.size()));
    if (!id)
        return std::nullopt;
    // Opens the name as it was listed, without rebuilding it from the parsed id.
    const std::optional<QJsonObject> object = readObject(QDir(dir).filePath(name));
    if (!object)
        return std::nullopt;
    return Instance{*id, object->value(QStringLiteral("kind")).toString()};
}

} // namespace

std::optional<QString> directory()
{
    const std::optional<QString> container = AppGroup::containerPath();
    if (!container)
        return std::nullopt;
    return QDir(*container).filePath(directoryName);
}

Status recordInstance(const Instance& instance, const QJsonObject& members)
{
    const std::optional<QString> dir = directory();
    if (!dir)
        return posixError(ENOENT, QStringLiteral("no app-group container"));
    // mkpath also succeeds when the directory is already there, so no check is needed first.
    if (!QDir().mkpath(*dir))
        return posixError(EIO, QStringLiteral("cannot make the widget directory"));
    QJsonObject record = members;
    // Inserted after the copy because insert replaces an existing key. The kind must not be empty:
    // readObject would not accept the file as a record.
    record.insert(QStringLiteral("kind"), instance.kind);
    return LocalFiles::writeAtomically(recordPath(*dir, instance.id),
                                       QJsonDocument(record).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> record(const QUuid& id)
{
    const std::optional<QString> dir = directory();
    if (!dir)
        return std::nullopt;
    return readObject(recordPath(*dir, id));
}

Status removeInstance(const QUuid& id)
{
    const std::optional<QString> dir = directory();
    if (!dir)
        return posixError(ENOENT, QStringLiteral("no app-group container"));
    const QString path = recordPath(*dir, id);
    // QFile::remove reports failure for a missing file, hence the existence test before it.
    if (LocalFiles::itemExists(path) && !QFile::remove(path))
        return posixError(EIO, QStringLiteral("cannot remove the widget record"));
    return {};
}

Result<QList<Instance>> instances()
{
    const std::optional<QString> dir = directory();
    if (!dir)
        return posixError(ENOENT, QStringLiteral("no app-group container"));
    // Until the first recordInstance there may be no directory, which means no widgets and is not
    // an error.
    if (!LocalFiles::itemExists(*dir))
        return QList<Instance>();
    // Cleared so that a value left by some earlier call is not reported as the cause of a failed
    // listing.
    errno = 0;
    const std::optional<QStringList> names = LocalFiles::entryNames(*dir);
    if (!names)
        return posixError(errno, QStringLiteral("cannot list the widget directory"));
    QList<Instance> found;
    for (const QString& name : *names) {
        // A file that is no record is passed over and does not fail the whole listing.
        if (std::optional<Instance> instance = readRecord(*dir, name))
            found.append(*instance);
    }
    return found;
}

// The body awaits nothing, so the directory and its records are read on the caller's thread.
// Callers must test the optional before its value, since one holding false still converts to true.
QCoro::Task<std::optional<bool>> isInstalled()
{
    const Result<QList<Instance>> found = instances();
    if (!found) {
        qCInfo(log::widget(), "widget install check failed [%s]",
               qUtf8Printable(LogFormat::errorText(found.error())));
        co_return std::nullopt;
    }
    co_return !found->isEmpty();
}

} // namespace pinora::WidgetInstallation
