/*
 * Keeps image bytes as plain files whose names carry the card id and the kind, so the directory
 * listing is the only index there is. Writing and reading go from id and kind to a path through
 * fileName; listing goes the other way through blobClipID, which drops names that do not parse.
 * The two directions must agree, or stored files would no longer be found by storedFiles and
 * holdsFiles. File access goes through LocalFiles, apart from sizes and dates, which come from
 * stat.
 */
#include "ImageStore.h"

#include "AppGroup.h"
#include "ContentLimits.h"
#include "LocalFiles.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace pinora {
namespace {

const QString blobsComponent = QStringLiteral("blobs");
const QString blobSuffix = QStringLiteral(".img");

std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns become 12345.
    const qint64 msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The card of a blob file name, or nothing when the name is outside the scheme.
std::optional<QUuid> blobClipID(const QString& name)
{
    if (!name.endsWith(blobSuffix))
        return std::nullopt;
    const QStringView stem = QStringView(name).chopped(blobSuffix.size());
    // The last hyphen, because the UUID text has hyphens of its own. In "<UUID>-thumb.img" the
    // suffix goes first, then the cut leaves the UUID on the left and "thumb" on the right. Both
    // halves must parse, so "<UUID>-big.img" is no blob.
    const qsizetype hyphen = stem.lastIndexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return std::nullopt;
    const std::optional<QUuid> clipID = parseUuid(stem.left(hyphen));
    if (!clipID || !blobKindFromRawValue(stem.mid(hyphen + 1)))
        return std::nullopt;
    return clipID;
}

} // namespace

QString rawValue(BlobKind kind)
{
    switch (kind) {
    case BlobKind::original:
        return QStringLiteral("orig");
    case BlobKind::thumbnail:
        return QStringLiteral("thumb");
    }
    return {};
}

// Compares against rawValue, so each spelling is written down once; the match is case-sensitive. A
// new kind has to join this list as well as the switch above, or its files would not be
// recognised.
std::optional<BlobKind> blobKindFromRawValue(QStringView raw)
{
    for (const BlobKind kind : {BlobKind::original, BlobKind::thumbnail}) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

const ImageStore& ImageStore::shared()
{
    // A function-local static: built on the first call, and only once even when several threads
    // arrive together.
    static const ImageStore instance;
    return instance;
}

QString ImageStore::defaultDirectory()
{
    if (const std::optional<QString> container = AppGroup::containerPath())
        return QDir(*container).filePath(blobsComponent);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataHome).filePath(blobsComponent);
}

ImageStore::ImageStore() : ImageStore(defaultDirectory()) {}

ImageStore::ImageStore(QString directory) : m_dir(std::move(directory))
{
    QDir().mkpath(m_dir);
}

// blobClipID takes this name apart again, so a change to the order, the hyphen or the suffix must
// be made in both.
QString ImageStore::fileName(const QUuid& clipID, BlobKind kind)
{
    return uuidText(clipID) + QLatin1Char('-') + rawValue(kind) + blobSuffix;
}

QString ImageStore::path(const QUuid& clipID, BlobKind kind) const
{
    return QDir(m_dir).filePath(fileName(clipID, kind));
}

bool ImageStore::store(const QByteArray& bytes, const QUuid& clipID, BlobKind kind) const
{
    return LocalFiles::writeAtomically(path(clipID, kind), bytes).ok();
}

std::optional<QByteArray> ImageStore::data(const QUuid& clipID, BlobKind kind) const
{
    Result<std::optional<QByteArray>> content =
        LocalFiles::readWhole(path(clipID, kind), ContentLimits::maxBytes);
    if (!content)
        return std::nullopt;
    // Moves the bytes out of the result instead of copying a whole image. An absent file comes
    // through as the empty optional inside it.
    return std::move(content).value();
}

// Asks the file system for the size, so the image itself is not read.
std::optional<qint64> ImageStore::byteSize(const QUuid& clipID, BlobKind kind) const
{
    struct stat status {};
    if (::stat(QFile::encodeName(path(clipID, kind)).constData(), &status) != 0)
        return std::nullopt;
    return qint64(status.st_size);
}

bool ImageStore::exists(const QUuid& clipID, BlobKind kind) const
{
    return LocalFiles::itemExists(path(clipID, kind));
}

void ImageStore::deleteFiles(const QUuid& clipID) const
{
    LocalFiles::removeTree(path(clipID, BlobKind::original));
    LocalFiles::removeTree(path(clipID, BlobKind::thumbnail));
}

bool ImageStore::deleteAll() const
{
    // No listing can mean two things: there is no directory, which counts as success, or it exists
    // but could not be read, which does not.
    const std::optional<QStringList> names = LocalFiles::entryNames(m_dir);
    if (!names)
        return !LocalFiles::itemExists(m_dir);
    bool removedAll = true;
    // The removal stands left of `&&` so that it still runs after an earlier failure; the other
    // way round, the first failure would skip all remaining items.
    for (const QString& name : *names)
        removedAll = LocalFiles::removeTree(QDir(m_dir).filePath(name)) && removedAll;
    return removedAll;
}

// Uses the same name test as storedFiles. The two must stay alike, since ImageOwnership asks this
// one first and then looks up the cards of the files the other lists.
bool ImageStore::holdsFiles() const
{
    return LocalFiles::anyEntry(m_dir, [](const QString& name) {
        return !name.startsWith(QLatin1Char('.')) && blobClipID(name).has_value();
    });
}

QList<ImageStore::StoredFile> ImageStore::storedFiles() const
{
    QList<StoredFile> files;
    const std::optional<QStringList> names = LocalFiles::entryNames(m_dir);
    if (!names)
        return files;
    // The names are read before the dates, so a file that vanishes in between is still listed,
    // just without a date.
    for (const QString& name : *names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (const std::optional<QUuid> clipID = blobClipID(name))
            files.append(StoredFile{*clipID, modificationDate(QDir(m_dir).filePath(name))});
    }
    return files;
}

} // namespace pinora
