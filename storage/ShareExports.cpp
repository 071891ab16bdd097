#include "ShareExports.h"

#include "LocalFiles.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PINORA_BUNDLE_ID
#define PINORA_BUNDLE_ID "com.brackwell.Pinora"
#endif

namespace pinora::ShareExports {
namespace {

const QString stalePrefix = QStringLiteral("share-");

// The per-user base: the runtime directory is private and cleared at logout, the cache
// directory is the user's own when a session has no runtime directory.
QString userBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

bool isStaleName(const QString& name)
{
    return name.startsWith(stalePrefix) &&
           parseUuid(QStringView(name).mid(stalePrefix.size())).has_value();
}

} // namespace

QString temporaryDirectory()
{
    const QString base = userBase();
    QDir().mkpath(base);
    const QString path = QDir(base).filePath(QStringLiteral(PINORA_BUNDLE_ID));
    const QByteArray name = QFile::encodeName(path);
    // mkdir with the final mode, so the directory is never readable by others even briefly.
    if (::mkdir(name.constData(), 0700) != 0 && errno == EEXIST) {
        struct stat status {};
        if (::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
            ::chmod(name.constData(), 0700);
    }
    return path;
}

QString root()
{
    return QDir(temporaryDirectory()).filePath(QStringLiteral("share-exports"));
}

QString directory(const QUuid& shareID, const QString& base)
{
    return QDir(base).filePath(uuidText(shareID));
}

QFuture<void> removeAll(const QString& base)
{
    LocalFiles::removeTree(base);

    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // Lowest queue priority: the sweep is housekeeping and may wait for other work.
    QThreadPool::globalInstance()->start(
        [promise] {
            sweepStaleItems();
            promise->finish();
        },
        -1);
    return done;
}

void sweepStaleItems()
{
    const QString tmp = temporaryDirectory();
    const std::optional<QStringList> names = LocalFiles::entryNames(tmp);
    if (!names)
        return;
    for (const QString& name : *names) {
        if (isStaleName(name))
            LocalFiles::removeTree(QDir(tmp).filePath(name));
    }
}

} // namespace pinora::ShareExports
