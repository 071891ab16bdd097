/*
 * Keeps a suite in a JSON file beside an in-memory copy that is read again when the file's stamp
 * changes. A writer takes the lock file, merges in what the file now holds, replaces the file and
 * signals other processes. The GUI thread tries the lock only once; if it is busy, the value goes
 * into memory and m_deferred, and a background thread saves it. The mutex guards the copy, the
 * stamp, the deferred values and the writer's state. Where both locks are needed, the file lock
 * comes first and the mutex second.
 */
#include "JsonDefaultsSuite.h"

#include "CrossProcessSignals.h"
#include "DefaultsJson.h"
#include "GuiThreadWaits.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pinora {
namespace {

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Without an application object the answer is false, and write then waits for the lock with its
// full patience.
bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The exclusive lock every writer of a suite file takes, held while alive. Waits up to
// `patience` for another writer to let go; zero tries once.
class SuiteFileLock {
public:
    SuiteFileLock(const QString& path, std::chrono::milliseconds patience)
    {
        const QByteArray name = QFile::encodeName(path);
        do {
            // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which
            // would hold the lock after this object is gone.
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            m_errno = errno;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + patience;
        auto step = std::chrono::milliseconds(1);
        bool reported = false;
        // A blocking flock has no timeout, so the lock is polled. With zero patience the deadline
        // has already passed at the first EWOULDBLOCK, which ends the attempt without a sleep.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                m_errno = error;
                ::close(m_fd);
                // Makes held() false and leaves the destructor nothing to close, while m_errno
                // still tells busy() why the lock was not taken.
                m_fd = -1;
                return;
            }
            if (!reported) {
                GuiThreadWaits::check("the preferences file lock");
                reported = true;
            }
            std::this_thread::sleep_for(step);
            // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a wait can overrun its deadline
            // by about one pause.
            step = std::min(step * 2, std::chrono::milliseconds(50));
        }
    }
    // Closing the descriptor releases the lock. The lock file stays on disk: if it were deleted,
    // two writers could each lock a different file of the same name.
    ~SuiteFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    SuiteFileLock(const SuiteFileLock&) = delete;
    SuiteFileLock& operator=(const SuiteFileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Another writer holds the lock (rather than the lock file failing us).
    bool busy() const { return m_errno == EWOULDBLOCK; }
    int error() const { return m_errno; }

private:
    int m_fd = -1;
    int m_errno = 0;
};

} // namespace

JsonDefaultsSuite::JsonDefaultsSuite(QString filePath, QObject* parent,
                                     std::chrono::milliseconds lockPatience)
    : DefaultsSuite(parent), m_path(std::move(filePath)), m_lockPatience(lockPatience)
{
    CrossProcessSignals::observe(changedSignal, this, [this] { refreshAndAnnounce(); });
}

JsonDefaultsSuite::~JsonDefaultsSuite()
{
    // The writer thread uses this object, and destroying a std::thread that is still joinable ends
    // the process, so it is joined first.
    finishWrites();
}

void JsonDefaultsSuite::finishWrites()
{
    // Moved out under the mutex but joined after its release, because the writer needs the mutex
    // to finish. A second call finds nothing joinable and returns.
    std::thread writer;
    {
        QMutexLocker locker(&m_mutex);
        writer = std::move(m_writer);
    }
    if (writer.joinable())
        writer.join();
}

// Creates missing parents first, by recursion that stops at an existing directory or at the root,
// which is its own parent. EEXIST counts as success because another process may create the
// directory between the check and mkdir.
bool JsonDefaultsSuite::makePrivateDirectory(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makePrivateDirectory(parent))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

QVariant JsonDefaultsSuite::value(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    // Each read checks the file's stamp, so another process's write shows up here even before its
    // signal arrives.
    const QStringList changed = refreshLocked();
    const QVariant result = m_values.value(key);
    locker.unlock();
    announceLater(changed);
    return result;
}

bool JsonDefaultsSuite::write(const QString& key, const QVariant& value)
{
    // The lock file lives in the same directory, so the directory must exist before the lock is
    // tried.
    makePrivateDirectory(QFileInfo(m_path).absolutePath());
    const bool guiThread = onGuiThread();
    // Taken before the mutex, so that waiting for another process holds up no reader here.
    SuiteFileLock lock(m_path + QStringLiteral(".lock"),
                       guiThread ? std::chrono::milliseconds(0) : m_lockPatience);
    if (!lock.held()) {
        // Only a lock held by another writer is worth deferring for; any other lock error fails
        // the write at once.
        if (guiThread && lock.busy())
            return deferWrite(key, value);
        qCWarning(log::defaults())
            << "preferences not saved, lock failed:" << m_path << key << "errno" << lock.error();
        return false;
    }
    QStringList external;
    bool changed = false;
    bool written = false;
    {
        QMutexLocker locker(&m_mutex);
        // Another process may have written since we last looked: start from its file.
        external = refreshLocked(true);
        // An equal value with nothing deferred leaves the file alone and still returns true. With
        // values deferred the file is written even so, because m_values already contains them and
        // the file does not.
        if (!sameValue(m_values.value(key), value) || !m_deferred.isEmpty()) {
            // The values deferred so far go down with this one.
            QVariantMap next = m_values;
            if (value.isValid())
                next.insert(key, value);
            else
                next.remove(key);
            // The new map is a separate copy, so a failed save leaves m_values and m_deferred as
            // they were.
            if (!writeFileLocked(next)) {
                locker.unlock();
                announceLater(external);
                return false;
            }
            // Must be worked out before m_values is replaced; afterwards the two would always be
            // equal.
            changed = !sameValue(m_values.value(key), value);
            written = true;
            m_values = next;
            m_deferred.clear();
            // Recording the stamp of our own file keeps the next read from loading it again.
            m_stamp = currentStamp();
        }
    }
    external.removeAll(key);
    announceLater(external);
    // Emitted after the mutex is released, so that a slot can read the suite.
    if (changed)
        emit valueChanged(key);
    if (written)
        CrossProcessSignals::post(changedSignal);
    return true;
}

// Accepts a value while another writer holds the file lock. Readers in this process see it at
// once, and true means accepted rather than saved: if the background save fails, writeDeferred
// puts back what the file holds.
bool JsonDefaultsSuite::deferWrite(const QString& key, const QVariant& value)
{
    QStringList external;
    {
        QMutexLocker locker(&m_mutex);
        external = refreshLocked();
        if (sameValue(m_values.value(key), value)) {
            locker.unlock();
            announceLater(external);
            return true;
        }
        // A later value for the same key replaces the earlier one, and an invalid QVariant stands
        // for a removal.
        m_deferred.insert(key, value);
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
        // The writer clears this flag under the mutex and does not take the mutex again, so
        // joining it here cannot deadlock. The join is needed because assigning over a joinable
        // std::thread ends the process.
        if (!m_writerBusy) {
            // The last writer thread has nothing left to do but return.
            if (m_writer.joinable())
                m_writer.join();
            m_writerBusy = true;
            m_writer = std::thread([this] { writeDeferred(); });
        }
    }
    external.removeAll(key);
    announceLater(external);
    emit valueChanged(key);
    return true;
}

// Runs on the writer thread. Each round snapshots the deferred values, saves them and then drops
// them from m_deferred; values that arrive during the save cause another round.
void JsonDefaultsSuite::writeDeferred()
{
    for (bool more = true; more;) {
        SuiteFileLock lock(m_path + QStringLiteral(".lock"), m_lockPatience);
        QStringList changed;
        QVariantMap taken;
        QVariantMap next;
        {
            QMutexLocker locker(&m_mutex);
            if (m_deferred.isEmpty()) {
                // A write on another thread took them down already.
                m_writerBusy = false;
                return;
            }
            // The refresh lays the deferred values over the file's content, so m_values, copied
            // next, is the complete map to save.
            changed = refreshLocked(true);
            taken = m_deferred;
            next = m_values;
        }
        if (!lock.held())
            qCWarning(log::defaults()) << "preferences not saved, lock failed:" << m_path
                                       << taken.keys() << "errno" << lock.error();
        // Written without the mutex, so that this process's readers need not wait for the
        // disk; the file lock keeps every other writer out meanwhile.
        const bool written = lock.held() && writeFileLocked(next);
        {
            QMutexLocker locker(&m_mutex);
            for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                const auto now = m_deferred.constFind(it.key());
                // An entry goes only if it is still the value that was taken. If a key was taken
                // as 1 and set to 2 during the save, 2 stays for the next round. Entries are
                // dropped after a failed save too, so that value is not tried again.
                if (now != m_deferred.cend() && sameValue(*now, it.value()))
                    m_deferred.erase(now);
            }
            // What was not written goes back to what the file holds, and is announced.
            changed += refreshLocked(true);
            // Decided under the mutex that deferWrite holds when it tests the flag, so a new value
            // is either seen here or starts a new thread.
            more = !m_deferred.isEmpty();
            m_writerBusy = more;
        }
        changed.removeDuplicates();
        announceLater(changed);
        if (written)
            CrossProcessSignals::post(changedSignal);
    }
}

// Has three outcomes: a full stamp, a stamp with exists false when there is no file, and nullopt
// when stat fails for another reason.
std::optional<JsonDefaultsSuite::Stamp> JsonDefaultsSuite::currentStamp() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return errno == ENOENT ? std::optional<Stamp>(Stamp{}) : std::nullopt;
    // A save puts a new file in place of the old one, so the inode can reveal a change even when
    // size and modification time agree.
    return Stamp{true,
                 info.st_dev,
                 info.st_ino,
                 info.st_size,
                 nanoseconds(info.st_mtim),
                 nanoseconds(info.st_ctim)};
}

// Call with m_mutex held. Brings m_values up to date and returns the keys whose values differ from
// before; force reads the file even if its stamp is unchanged.
QStringList JsonDefaultsSuite::refreshLocked(bool force) const
{
    const std::optional<Stamp> stamp = currentStamp();
    // A file we cannot even look at keeps what we read last rather than reading as empty.
    if (!stamp || (!force && m_stamp && *stamp == *m_stamp))
        return {};

    QVariantMap values;
    if (stamp->exists) {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(log::defaults()) << "preferences unreadable:" << m_path << file.errorString();
            // Remembering the stamp stops every later read from trying and logging again until the
            // file changes. The old values stay in use.
            m_stamp = stamp;
            return {};
        }
        const auto decoded = DefaultsJson::decode(file.readAll());
        if (!decoded)
            qCWarning(log::defaults())
                << "preferences file is not a suite, read as empty:" << m_path;
        values = decoded.value_or(QVariantMap());
    }
    // Without this overlay, reading the file again would undo values that were set but are not yet
    // on disk.
    for (auto it = m_deferred.cbegin(); it != m_deferred.cend(); ++it) {
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    // The first load only fills the copy: there is nothing earlier to compare with, so no key is
    // reported.
    const bool firstRead = !m_stamp.has_value();
    m_stamp = stamp;
    if (firstRead) {
        m_values = values;
        return {};
    }

    // Two passes are needed, one for new or altered keys and one for vanished keys. Going from
    // a=1, b=2 to a=1, c=3 reports c, then b.
    QStringList changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!sameValue(m_values.value(it.key()), it.value()))
            changed.append(it.key());
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!values.contains(it.key()))
            changed.append(it.key());
    }
    m_values = values;
    return changed;
}

void JsonDefaultsSuite::refreshAndAnnounce() const
{
    QMutexLocker locker(&m_mutex);
    const QStringList changed = refreshLocked();
    locker.unlock();
    announceLater(changed);
}

void JsonDefaultsSuite::announceLater(const QStringList& keys) const
{
    if (keys.isEmpty())
        return;
    // Readers find other processes' changes in the middle of their own work; observers
    // hear of them from the event loop, not from inside that read.
    auto* self = const_cast<JsonDefaultsSuite*>(this);
    // The call is queued to the thread this object belongs to, whichever thread noticed the
    // change, and Qt drops it if the object is destroyed first.
    QMetaObject::invokeMethod(
        self,
        [self, keys] {
            for (const QString& key : keys)
                emit self->valueChanged(key);
        },
        Qt::QueuedConnection);
}

// The caller must hold the file lock; the mutex is not required, and writeDeferred calls this
// without it. QSaveFile writes to a temporary file and renames it on commit, so readers see either
// the old content or the new, never half of it.
bool JsonDefaultsSuite::writeFileLocked(const QVariantMap& values) const
{
    QSaveFile file(m_path);
    // Permissions are narrowed to the owner before any content is written.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(log::defaults()) << "preferences not saved:" << m_path << file.errorString();
        return false;
    }
    file.write(DefaultsJson::encode(values));
    // A failed write above is remembered by QSaveFile and makes commit return false, so this one
    // check covers both.
    if (!file.commit()) {
        qCWarning(log::defaults()) << "preferences not saved:" << m_path << file.errorString();
        return false;
    }
    return true;
}

} // namespace pinora
