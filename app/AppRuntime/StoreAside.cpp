/*
 * Moves a store or a folder out of the way by renaming it within its own parent directory, so no
 * content is copied. Both public moves check that something is there, pick a base name that is
 * still free, and rename to it; an empty result means there was nothing to move, as distinct from
 * an error. The store's move first refuses while this process has the store open, then lists and
 * renames its files under the write lock.
 */
#include "StoreAside.h"

#include "PersistenceError.h"
#include "StoreFiles.h"
#include "StoreWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace pinora::StoreAside {

namespace {

const QString walSuffix = QStringLiteral("-wal");
const QString shmSuffix = QStringLiteral("-shm");

// lstat does not follow links, so a dangling symbolic link still counts as present and its name is
// not taken for a free one.
bool present(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// "<path>.<stamp>", or the first of "<path>.<stamp>-2", "-3", … whose every file is free.
QString freeBase(const QString& path, const QString& stamp, const QStringList& suffixes)
{
    // All suffixes are tested together to keep the set under one name: if only "s.reset-X-wal"
    // exists, "s.reset-X" is passed over and "s.reset-X-2" is tried.
    for (int n = 1;; ++n) {
        const QString base =
            path + QLatin1Char('.') + stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (std::none_of(suffixes.begin(), suffixes.end(),
                         [&](const QString& suffix) { return present(base + suffix); }))
            return base;
    }
}

Status renameFile(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return posixError(errno, QStringLiteral("cannot move a store file aside"));
    return {};
}

Result<QString> moveUnderLease(const QString& storePath, const QString& stamp)
{
    const QStringList suffixes{QString(), walSuffix, shmSuffix};
    QStringList existing;
    // Looked up again under the lock, since the caller's check ran before it and the files may
    // have changed meanwhile.
    for (const QString& suffix : suffixes) {
        if (present(storePath + suffix))
            existing << suffix;
    }
    if (existing.isEmpty())
        return QString();
    const QString base = freeBase(storePath, stamp, suffixes);
    QStringList moved;
    for (const QString& suffix : existing) {
        if (auto status = renameFile(storePath + suffix, base + suffix); !status) {
            // Put back what moved, so the store stays whole where it was.
            for (const QString& done : moved)
                (void)renameFile(base + done, storePath + done);
            return status.error();
        }
        // Noted only after its rename succeeded, so a failure at "-shm" puts back just the files
        // that really moved.
        moved << suffix;
    }
    return base;
}

} // namespace

QString stamp(const QDateTime& now)
{
    // UTC keeps the names in order when local clocks are set back.
    return QStringLiteral("reset-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

Result<QString> moveStoreFiles(const ModelConfiguration& configuration, const QString& stamp)
{
    if (configuration.isStoredInMemoryOnly)
        return QString();
    if (StoreFiles::isOpen(configuration.url))
        return PersistenceError::make(PersistenceError::storeStillOpen,
                                      QStringLiteral("close every container of the store first"));
    const QString storePath = configuration.url;
    // A companion left without its store file still counts as something to move.
    if (!present(storePath) && !present(storePath + walSuffix) && !present(storePath + shmSuffix))
        return QString();
    return StoreWrite::withLock(configuration, [&] { return moveUnderLease(storePath, stamp); });
}

Result<QString> moveDirectory(const QString& directory, const QString& stamp)
{
    if (!present(directory))
        return QString();
    const QString base = freeBase(directory, stamp, {QString()});
    if (auto status = renameFile(directory, base); !status)
        return status.error();
    // A directory that cannot be made shows later as failed image writes, where it matters.
    (void)::mkdir(QFile::encodeName(directory).constData(), 0700);
    return base;
}

} // namespace pinora::StoreAside
