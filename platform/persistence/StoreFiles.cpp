#include "StoreFiles.h"

#include "PersistenceError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <unistd.h>

namespace pinora::StoreFiles {

namespace {
// The registry outlives the program's static objects: the reading contexts that threads of
// the pool keep close when those threads end, and at exit that happens while the main thread
// is already destroying statics. A destroyed registry there corrupted the heap.
QMutex& registryMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}

QHash<QString, int>& openCounts()
{
    static auto* counts = new QHash<QString, int>;
    return *counts;
}

QString key(const QString& storePath)
{
    return QDir::cleanPath(QFileInfo(storePath).absoluteFilePath());
}
} // namespace

QStringList files(const QString& storePath)
{
    return {storePath + QStringLiteral("-wal"), storePath + QStringLiteral("-shm"), storePath};
}

bool isOpen(const QString& storePath)
{
    QMutexLocker lock(&registryMutex());
    return openCounts().value(key(storePath)) > 0;
}

void retain(const QString& storePath)
{
    QMutexLocker lock(&registryMutex());
    ++openCounts()[key(storePath)];
}

void release(const QString& storePath)
{
    QMutexLocker lock(&registryMutex());
    auto it = openCounts().find(key(storePath));
    if (it != openCounts().end() && --it.value() <= 0)
        openCounts().erase(it);
}

Status remove(const QString& storePath)
{
    if (isOpen(storePath))
        return PersistenceError::make(PersistenceError::storeStillOpen,
                                      QStringLiteral("close every container of the store first"));
    for (const QString& file : files(storePath)) {
        if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
            return posixError(errno, QStringLiteral("cannot remove store file"));
    }
    return {};
}

} // namespace pinora::StoreFiles
