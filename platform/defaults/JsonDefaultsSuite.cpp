#include "JsonDefaultsSuite.h"

#include "CrossProcessSignals.h"
#include "DefaultsJson.h"
#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pinora {
namespace {

// How long a write waits for another process's write to finish. Writers hold the lock
// for one small file replacement, so running out means that process is stuck.
constexpr auto lockPatience = std::chrono::seconds(2);
constexpr auto lockPollStep = std::chrono::milliseconds(5);

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The exclusive lock every writer of a suite file takes, held while alive.
class SuiteFileLock {
public:
    explicit SuiteFileLock(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        do {
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            m_errno = errno;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + lockPatience;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                m_errno = error;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(lockPollStep);
        }
    }
    ~SuiteFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SuiteFileLock(const SuiteFileLock&) = delete;
    SuiteFileLock& operator=(const SuiteFileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    int error() const { return m_errno; }

private:
    int m_fd = -1;
    int m_errno = 0;
};

} // namespace

JsonDefaultsSuite::JsonDefaultsSuite(QString filePath, QObject* parent)
    : DefaultsSuite(parent), m_path(std::move(filePath))
{
    CrossProcessSignals::observe(changedSignal, this, [this] { refreshAndAnnounce(); });
}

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
    const QStringList changed = refreshLocked();
    const QVariant result = m_values.value(key);
    locker.unlock();
    announceLater(changed);
    return result;
}

bool JsonDefaultsSuite::write(const QString& key, const QVariant& value)
{
    QStringList external;
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        makePrivateDirectory(QFileInfo(m_path).absolutePath());
        SuiteFileLock lock(m_path + QStringLiteral(".lock"));
        if (!lock.held()) {
            qCWarning(log::defaults())
                << "preferences not saved, lock failed:" << m_path << "errno" << lock.error();
            return false;
        }
        // Another process may have written since we last looked: start from its file.
        external = refreshLocked(true);
        if (!sameValue(m_values.value(key), value)) {
            QVariantMap next = m_values;
            if (value.isValid())
                next.insert(key, value);
            else
                next.remove(key);
            if (!writeFileLocked(next)) {
                locker.unlock();
                announceLater(external);
                return false;
            }
            m_values = next;
            m_stamp = currentStamp();
            changed = true;
        }
    }
    external.removeAll(key);
    announceLater(external);
    if (changed) {
        emit valueChanged(key);
        CrossProcessSignals::post(changedSignal);
    }
    return true;
}

std::optional<JsonDefaultsSuite::Stamp> JsonDefaultsSuite::currentStamp() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return errno == ENOENT ? std::optional<Stamp>(Stamp{}) : std::nullopt;
    return Stamp{true,
                 info.st_dev,
                 info.st_ino,
                 info.st_size,
                 nanoseconds(info.st_mtim),
                 nanoseconds(info.st_ctim)};
}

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
            m_stamp = stamp;
            return {};
        }
        const auto decoded = DefaultsJson::decode(file.readAll());
        if (!decoded)
            qCWarning(log::defaults())
                << "preferences file is not a suite, read as empty:" << m_path;
        values = decoded.value_or(QVariantMap());
    }
    const bool firstRead = !m_stamp.has_value();
    m_stamp = stamp;
    if (firstRead) {
        m_values = values;
        return {};
    }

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
    QMetaObject::invokeMethod(
        self,
        [self, keys] {
            for (const QString& key : keys)
                emit self->valueChanged(key);
        },
        Qt::QueuedConnection);
}

bool JsonDefaultsSuite::writeFileLocked(const QVariantMap& values) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(log::defaults()) << "preferences not saved:" << m_path << file.errorString();
        return false;
    }
    file.write(DefaultsJson::encode(values));
    if (!file.commit()) {
        qCWarning(log::defaults()) << "preferences not saved:" << m_path << file.errorString();
        return false;
    }
    return true;
}

} // namespace pinora
