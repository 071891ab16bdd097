/*
 * Turns file system notices about the store into one signal when the store's content may really
 * differ. A notice starts a single-shot timer, the timer starts a comparison, and the comparison
 * stats the files on a worker thread before it returns to the object's own thread to decide. The
 * last reported signature is the shared state: it is taken in the constructor, so the store as
 * first found is never reported.
 */
#include "StoreChangeWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace pinora {

namespace {

QString walPath(const QString& storePath)
{
    return storePath + QStringLiteral("-wal");
}

// Nanosecond times: two saves within one millisecond must still differ.
bool statFile(const QString& path, std::int64_t& size, std::int64_t& time)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    size = info.st_size;
    time = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

StoreChangeWatch::Signature StoreChangeWatch::signature(const QString& storePath)
{
    Signature signature;
    if (!statFile(storePath, signature.storeSize, signature.storeTime)) {
        // Size -1 tells a missing store from one that exists with no bytes, whose size is 0.
        signature.storeSize = -1;
        signature.storeTime = 0;
    }
    // A "-wal" that is missing and one that is empty both end as 0 and 0, so the time of an empty
    // one cannot make two signatures differ.
    if (!statFile(walPath(storePath), signature.walSize, signature.walTime) ||
        signature.walSize == 0) {
        signature.walSize = 0;
        signature.walTime = 0;
    }
    return signature;
}

StoreChangeWatch::StoreChangeWatch(QString storePath, std::chrono::milliseconds interval,
                                   QObject* parent)
    : QObject(parent), m_storePath(std::move(storePath)), m_last(signature(m_storePath))
{
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(interval);
    connect(&m_throttle, &QTimer::timeout, this, &StoreChangeWatch::check);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StoreChangeWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &StoreChangeWatch::noticed);
    const QString directory = QFileInfo(m_storePath).absolutePath();
    if (QFileInfo::exists(directory))
        m_watcher.addPath(directory);
    watchFiles();
}

void StoreChangeWatch::noticed()
{
    // The first change of a burst starts the clock; the rest ride along with it.
    if (!m_throttle.isActive())
        m_throttle.start();
}

void StoreChangeWatch::check()
{
    auto checking = compare();
    QCoro::connect(std::move(checking), this, [] {});
}

QCoro::Task<void> StoreChangeWatch::compare()
{
    // A file replaced or removed drops out of the watch; take it up again.
    watchFiles();
    // The object may be destroyed while the worker runs. The worker therefore gets its own copy of
    // the path, and the pointer is tested after the wait before any member is read.
    QPointer<StoreChangeWatch> self(this);
    auto reading = QtConcurrent::run([path = m_storePath] { return signature(path); });
    const Signature now = co_await reading;
    if (!self || now == m_last)
        co_return;
    // Stored before the signal, with nothing touching the object afterwards, so a receiver may
    // delete it.
    m_last = now;
    emit changed();
}

void StoreChangeWatch::watchFiles()
{
    for (const QString& path : {m_storePath, walPath(m_storePath)}) {
        if (!m_watcher.files().contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

} // namespace pinora
