#include "StoreLease.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pinora {
namespace {

constexpr auto waitPollStep = std::chrono::milliseconds(50);

int openLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // Close-on-exec: a browser or helper this process starts must never inherit the
    // descriptor and keep the lease alive after we let it go.
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

QString StoreLease::lockFilePath(const ModelConfiguration& configuration, const QString& purpose)
{
    return configuration.url + QLatin1Char('.') + purpose + QStringLiteral(".lock");
}

Result<std::optional<StoreLease>> StoreLease::acquire(const ModelConfiguration& configuration,
                                                      const QString& purpose)
{
    if (configuration.isStoredInMemoryOnly)
        return std::optional<StoreLease>(StoreLease(std::nullopt));
    // Without a store path the lock file would land in the working directory.
    if (configuration.url.isEmpty())
        return posixError(ENOENT, QStringLiteral("store has no file"));

    const int fd = openLockFile(lockFilePath(configuration, purpose));
    if (fd < 0)
        return posixError(errno);
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return std::optional<StoreLease>(StoreLease(fd));

    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return std::optional<StoreLease>();
    return posixError(error);
}

StoreLeaseWait* StoreLease::wait(const ModelConfiguration& configuration, const QString& purpose,
                                 std::chrono::milliseconds timeout, QObject* parent)
{
    return new StoreLeaseWait(configuration, purpose, timeout, parent);
}

StoreLease::StoreLease(StoreLease&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, std::nullopt))
{
}

StoreLease& StoreLease::operator=(StoreLease&& other) noexcept
{
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, std::nullopt);
    }
    return *this;
}

StoreLease::~StoreLease()
{
    release();
}

void StoreLease::release()
{
    if (m_descriptor)
        ::close(*m_descriptor);
    m_descriptor.reset();
}

StoreLeaseWait::StoreLeaseWait(ModelConfiguration configuration, QString purpose,
                               std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_purpose(std::move(purpose)),
      m_deadline(std::chrono::steady_clock::now() + timeout)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (std::chrono::steady_clock::now() < m_deadline)
            attempt();
        else
            finish(posixError(EBUSY));
    });
    QTimer::singleShot(0, this, [this] {
        if (!isFinished())
            attempt();
    });
}

void StoreLeaseWait::cancel()
{
    if (!isFinished())
        finish(posixError(ECANCELED));
}

Result<StoreLease> StoreLeaseWait::takeResult()
{
    Q_ASSERT(isFinished());
    return std::move(*m_result);
}

void StoreLeaseWait::attempt()
{
    auto acquired = StoreLease::acquire(m_configuration, m_purpose);
    if (!acquired)
        finish(acquired.error());
    else if (acquired->has_value())
        finish(std::move(**acquired));
    else
        m_timer.start(waitPollStep);
}

void StoreLeaseWait::finish(Result<StoreLease> result)
{
    m_timer.stop();
    m_result.emplace(std::move(result));
    emit finished();
}

} // namespace pinora
