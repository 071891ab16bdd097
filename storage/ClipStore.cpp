/*
 * Says where the store file lies and opens it in the ways its users need. The ways to open it
 * share one schema and end in ModelContainer::open; they differ in whether the directory is made,
 * whether a missing file is an error and whether saving is allowed. checkNotLost() looks only at
 * files and has to run before makeContainer(), which would create the very file whose absence it
 * reports. Readers get a container of their own, and threadReadingContext() keeps one per thread
 * for as long as the file on disk stays the same.
 */
#include "ClipStore.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ImageOwnership.h"
#include "Log.h"
#include "LogFormat.h"
#include "PersistenceError.h"
#include "StoreFiles.h"
#include "StoreWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace pinora::ClipStore {

namespace {
const QString storeFileName = QStringLiteral("default.store");

// Only the name and the url are carried over; every other setting keeps its default.
ModelConfiguration readOnlyConfiguration(const ModelConfiguration& configuration)
{
    ModelConfiguration readOnly;
    readOnly.name = configuration.name;
    readOnly.url = configuration.url;
    readOnly.allowsSave = false;
    return readOnly;
}

Result<std::unique_ptr<ModelContext>> openReader(const ModelConfiguration& configuration)
{
    auto container = ModelContainer::open(schema(), configuration);
    if (!container)
        return container.error();
    return std::make_unique<ModelContext>(std::move(*container));
}

// The group container is private to the user: made 0700, and never widened if it exists.
Status makeContainerDirectory(const QString& storePath)
{
    const QString dir = QFileInfo(storePath).absolutePath();
    if (QFileInfo::exists(dir))
        return {};
    // Only the parents are made here, with the usual permissions. The container itself is left to
    // mkdir below, which sets its mode as it creates it, so it is at no time open to others.
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()))
        return posixError(errno, QStringLiteral("cannot create the data directory"));
    // EEXIST counts as success: another process may have made the directory since the check above.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return posixError(errno, QStringLiteral("cannot create the group container"));
    return {};
}
} // namespace

Schema schema()
{
    Schema s;
    s.makeFolder = [] { return std::make_shared<Folder>(); };
    s.makeCard = [] { return std::make_shared<ClipCard>(); };
    return s;
}

ModelConfiguration configuration(const QString& appGroupID)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ModelConfiguration c;
    c.url = data + QLatin1Char('/') + appGroupID + QLatin1Char('/') + storeFileName;
    return c;
}

Status checkNotLost(const ModelConfiguration& configuration, const ImageStore& images)
{
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty())
        return {};
    const QFileInfo store(configuration.url);
    Failure failure = Failure::emptyStoreBesideImages;
    QString what;
    if (!store.exists()) {
        failure = Failure::missingStoreBesideImages;
        what =
            QStringLiteral("the store file %1 is missing while the images of cards remain in %2");
    } else {
        // A file with content, or something that is not a regular file, is left for the opening
        // itself to judge.
        if (!store.isFile() || store.size() != 0)
            return {};
        // SQLite keeps committed changes in the write-ahead log until a checkpoint, so an empty
        // main file beside a log with content may still have a library to recover.
        const QFileInfo log(configuration.url + QStringLiteral("-wal"));
        if (log.exists() && log.size() != 0)
            return {};
        what = QStringLiteral("the store file %1 is empty while the images of cards remain in %2");
    }
    // Every store that opened marked the images folder, with or without images in it: a
    // library of text cards alone leaves that mark behind.
    const bool marked = QFileInfo::exists(QDir(images.dir()).filePath(ImageOwnership::markerName));
    // Image files are enough to refuse the store, marked or not; without them the mark decides. A
    // missing store with no images but a marked folder is still refused, with the same failure
    // code and a text that names the mark.
    if (!images.holdsFiles()) {
        if (!marked)
            return {};
        what = failure == Failure::missingStoreBesideImages
                   ? QStringLiteral("the store file %1 is missing while the images folder %2 is "
                                    "still marked as a store's")
                   : QStringLiteral("the store file %1 is empty while the images folder %2 is "
                                    "still marked as a store's");
    }
    // Both paths go into one arg() call, so a "%2" inside the first path is not taken for a
    // placeholder.
    return Error{errorDomain, qint64(failure), what.arg(configuration.url, images.dir())};
}

Result<std::shared_ptr<ModelContainer>> makeContainer(const ModelConfiguration& configuration)
{
    if (!configuration.isStoredInMemoryOnly && configuration.allowsSave) {
        // SQLite creates a missing file but not its directory, so this has to come before the
        // opening. A store in memory needs no directory.
        if (auto status = makeContainerDirectory(configuration.url); !status)
            return status.error();
    }
    return ModelContainer::open(schema(), configuration);
}

Result<std::shared_ptr<ModelContainer>> openContainer(const ModelConfiguration& configuration)
{
    auto opened = ModelContainer::open(schema(), configuration, ModelContainer::Missing::fail);
    // Only a lost library is logged here; other open errors go to the caller without an entry.
    if (!opened && isMissing(opened.error()))
        qCCritical(log::store(), "library missing: %s [%s]", qUtf8Printable(configuration.url),
                   qUtf8Printable(LogFormat::errorText(opened.error())));
    return opened;
}

bool isMissing(const Error& error)
{
    // Codes have a meaning only within their domain, so the domain is compared as well; the same
    // number from another domain is a different error.
    return error.domain == PersistenceError::domain &&
           (error.code == PersistenceError::storeMissing ||
            error.code == PersistenceError::missingSchema);
}

Result<std::unique_ptr<ModelContext>> makeReadingContext(const ModelConfiguration& configuration)
{
    return openReader(readOnlyConfiguration(configuration));
}

Result<ModelContext*> threadReadingContext(const ModelConfiguration& configuration)
{
    struct Reader {
        QString url;
        qulonglong inode = 0;
        std::unique_ptr<ModelContext> context;
    };
    // One reader per thread: threads do not share contexts, and a program reads one store.
    thread_local Reader cached;
    struct stat info {};
    const QByteArray path = QFile::encodeName(configuration.url);
    const qulonglong inode = ::stat(path.constData(), &info) == 0 ? qulonglong(info.st_ino) : 0;
    // An open connection goes on reading the old file after it is replaced or deleted, so the
    // inode is compared at each call. A store kept as inode 41 and now found as 57 is opened anew.
    // An inode of 0 means that stat failed, and then the cached reader is not used.
    if (!cached.context || cached.url != configuration.url || cached.inode != inode || inode == 0) {
        // Dropped before the new one is opened, so the pointer returned earlier is invalid even if
        // the opening fails; the next call then tries again.
        cached.context.reset();
        auto opened = makeReadingContext(configuration);
        if (!opened)
            return opened.error();
        // This inode was read before the opening. If the file was replaced in between, the next
        // call finds a different inode and opens again.
        cached = Reader{configuration.url, inode, std::move(*opened)};
    }
    return cached.context.get();
}

std::unique_ptr<ModelContext> makeReadingContext(const QString& appGroupID)
{
    auto context = makeReadingContext(configuration(appGroupID));
    return context ? std::move(*context) : nullptr;
}

Status deleteStoreFiles(const ModelConfiguration& configuration)
{
    if (configuration.isStoredInMemoryOnly)
        return {};
    const QStringList files = StoreFiles::files(configuration.url);
    // One file left over is enough to go on, so a log whose store file is already gone is removed
    // too.
    if (std::none_of(files.begin(), files.end(),
                     [](const QString& file) { return QFileInfo::exists(file); }))
        return {};
    return StoreWrite::withLock(configuration,
                                [&] { return StoreFiles::remove(configuration.url); });
}

void warmUp(const ModelConfiguration& configuration)
{
    auto container = ModelContainer::open(schema(), readOnlyConfiguration(configuration));
    if (!container)
        return;
    // Container and context are local, so this function keeps no hold on the store once it
    // returns.
    ModelContext context(std::move(*container));
    FetchDescriptor<ClipCard> descriptor;
    descriptor.limit = 1;
    descriptor.fetchOnly(CardKey::id);
    (void)context.fetch(descriptor);
}

} // namespace pinora::ClipStore
