#include "StoreLease.h"

#include "GuiThreadWaits.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <variant>

namespace pinora {

// The line of one lock file in this process: the tickets in order, and the worker that
// waits for the lock on behalf of the first of them.
class StoreLeaseLine : public std::enable_shared_from_this<StoreLeaseLine> {
public:
    explicit StoreLeaseLine(QByteArray lockFile) : m_lockFile(std::move(lockFile)) {}

    quint64 join();
    void leave(quint64 number);
    // The lock's descriptor, or the errno of a failure, once `number` is first in line
    // and the worker has done; nothing at the deadline.
    std::optional<std::variant<int, Error>> take(quint64 number,
                                                 std::chrono::steady_clock::time_point deadline);

private:
    // All three with m_mutex held.
    std::optional<std::variant<int, Error>> tryAtOnce();
    void startWorkerIfNeeded();
    void passOn();
    void work();

    const QByteArray m_lockFile;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_nextNumber = 1;
    std::deque<quint64> m_waiting;
    bool m_working = false;
    int m_quickTurnstile = -1;
    // What the worker got for the first in line: the descriptor holding the lock, or why
    // there is none.
    std::optional<std::variant<int, Error>> m_outcome;
};

namespace {

// How often an asynchronous wait looks whether its worker has the lock: a look costs no
// system call, and the lock should not lie idle long once it is ours.
constexpr auto waitLookStep = std::chrono::milliseconds(5);

int openLockFile(const QByteArray& name)
{
    int fd = -1;
    // Close-on-exec: a browser or helper this process starts must never inherit the
    // descriptor and keep the lease alive after we let it go.
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

const QByteArray turnstileSuffix = QByteArrayLiteral(".queue");

// 0 once the exclusive lock is had, else the errno.
int lockWith(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int lockBlocking(int fd)
{
    return lockWith(fd, LOCK_EX);
}

int lockWithoutWaiting(int fd)
{
    return lockWith(fd, LOCK_EX | LOCK_NB);
}

std::shared_ptr<StoreLeaseLine> lineFor(const QByteArray& lockFile)
{
    // Lines are never dropped: one small object per lock file this process has used.
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_ptr<StoreLeaseLine>> lines;
    const std::lock_guard lock(mutex);
    std::shared_ptr<StoreLeaseLine>& line = lines[lockFile];
    if (!line)
        line = std::make_shared<StoreLeaseLine>(lockFile);
    return line;
}

} // namespace

quint64 StoreLeaseLine::join()
{
    const std::lock_guard lock(m_mutex);
    const quint64 number = m_nextNumber++;
    m_waiting.push_back(number);
    return number;
}

void StoreLeaseLine::leave(quint64 number)
{
    const std::lock_guard lock(m_mutex);
    const auto it = std::find(m_waiting.begin(), m_waiting.end(), number);
    if (it == m_waiting.end())
        return;
    const bool wasFirst = it == m_waiting.begin();
    m_waiting.erase(it);
    if (wasFirst)
        passOn();
}

std::optional<std::variant<int, Error>>
StoreLeaseLine::take(quint64 number, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool first = !m_waiting.empty() && m_waiting.front() == number;
        if (first && !m_outcome && !m_working) {
            // Nobody waits for the lock on our behalf yet: when it is free, and no other
            // process waits for it, it is had at once without a thread.
            if (std::optional<std::variant<int, Error>> quick = tryAtOnce())
                m_outcome = std::move(quick);
            else
                startWorkerIfNeeded();
        }
        if (first && m_outcome) {
            std::variant<int, Error> outcome = std::move(*m_outcome);
            m_outcome.reset();
            m_waiting.pop_front();
            // The next in line starts waiting for the lock now, behind this holder.
            startWorkerIfNeeded();
            return outcome;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        m_changed.wait_until(lock, deadline);
    }
}

// The first in line left without taking what the worker got: the next one gets it, or,
// with nobody left, the lock is let go.
void StoreLeaseLine::passOn()
{
    if (!m_outcome)
        return;
    if (m_waiting.empty()) {
        if (const int* fd = std::get_if<int>(&*m_outcome))
            ::close(*fd);
        m_outcome.reset();
        return;
    }
    // An error is the first ticket's alone; the next one tries for itself.
    if (std::holds_alternative<Error>(*m_outcome)) {
        m_outcome.reset();
        startWorkerIfNeeded();
    }
    m_changed.notify_all();
}

void StoreLeaseLine::startWorkerIfNeeded()
{
    if (m_working || m_outcome || m_waiting.empty())
        return;
    // The worker keeps the line alive; it may outlast every ticket.
    try {
        std::thread([self = shared_from_this()] { self->work(); }).detach();
        m_working = true;
    } catch (const std::system_error& error) {
        // No thread to be had: the first in line hears of it like of any lock failure.
        m_outcome = posixError(error.code().value());
        m_changed.notify_all();
    }
}

// The lock without waiting, or nothing when it is taken or another process waits for it
// (and so holds the turnstile).
std::optional<std::variant<int, Error>> StoreLeaseLine::tryAtOnce()
{
    // Kept open for the next quick try (the line lives as long as the process), unless
    // the file was removed meanwhile and others lock a new one.
    struct stat status {};
    if (m_quickTurnstile >= 0 &&
        (::fstat(m_quickTurnstile, &status) != 0 || status.st_nlink == 0)) {
        ::close(m_quickTurnstile);
        m_quickTurnstile = -1;
    }
    if (m_quickTurnstile < 0)
        m_quickTurnstile = openLockFile(m_lockFile + turnstileSuffix);
    // Without a turnstile (a directory we may no longer create files in) the lock alone
    // still keeps writers apart; only the order suffers.
    const int turnstile = m_quickTurnstile;
    std::optional<std::variant<int, Error>> outcome;
    if (int error = turnstile < 0 ? 0 : lockWithoutWaiting(turnstile); error != 0) {
        if (error != EWOULDBLOCK)
            outcome = posixError(error);
    } else if (const int fd = openLockFile(m_lockFile); fd < 0) {
        outcome = posixError(errno);
    } else if (error = lockWithoutWaiting(fd); error != 0) {
        ::close(fd);
        if (error != EWOULDBLOCK)
            outcome = posixError(error);
    } else {
        outcome = fd;
    }
    if (turnstile >= 0)
        ::flock(turnstile, LOCK_UN);
    return outcome;
}

void StoreLeaseLine::work()
{
    // The turnstile first: whoever holds it is next for the lock, and a holder that asks
    // again waits for the turnstile, that is behind the one already waiting.
    std::variant<int, Error> outcome = posixError(EIO);
    const int turnstile = openLockFile(m_lockFile + turnstileSuffix);
    if (const int error = turnstile < 0 ? 0 : lockBlocking(turnstile); error != 0) {
        outcome = posixError(error);
    } else if (const int fd = openLockFile(m_lockFile); fd < 0) {
        outcome = posixError(errno);
    } else if (const int error = lockBlocking(fd); error != 0) {
        ::close(fd);
        outcome = posixError(error);
    } else {
        outcome = fd;
    }
    if (turnstile >= 0)
        ::close(turnstile);

    const std::lock_guard lock(m_mutex);
    m_working = false;
    m_outcome = std::move(outcome);
    // Everyone may have given up meanwhile.
    if (m_waiting.empty())
        passOn();
    m_changed.notify_all();
}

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

    const int fd = openLockFile(QFile::encodeName(lockFilePath(configuration, purpose)));
    if (fd < 0)
        return posixError(errno);
    const int error = lockWithoutWaiting(fd);
    if (error == 0)
        return std::optional<StoreLease>(StoreLease(fd));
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

StoreLeaseTicket::StoreLeaseTicket(const ModelConfiguration& configuration, const QString& purpose)
{
    if (configuration.isStoredInMemoryOnly)
        m_inMemory = true;
    else if (configuration.url.isEmpty())
        m_failure = posixError(ENOENT, QStringLiteral("store has no file"));
    else
        m_line = lineFor(QFile::encodeName(StoreLease::lockFilePath(configuration, purpose)));
    if (m_line)
        m_number = m_line->join();
}

StoreLeaseTicket::~StoreLeaseTicket()
{
    if (m_line)
        m_line->leave(m_number);
}

Result<std::optional<StoreLease>>
StoreLeaseTicket::take(std::chrono::steady_clock::time_point deadline)
{
    if (m_inMemory)
        return std::optional<StoreLease>(StoreLease(std::nullopt));
    if (m_failure)
        return *m_failure;
    if (!m_line)
        return posixError(EINVAL, QStringLiteral("lease ticket already spent"));
    if (deadline > std::chrono::steady_clock::now())
        GuiThreadWaits::check("a store lease");
    std::optional<std::variant<int, Error>> outcome = m_line->take(m_number, deadline);
    if (!outcome)
        return std::optional<StoreLease>();
    m_line.reset();
    if (Error* error = std::get_if<Error>(&*outcome))
        return std::move(*error);
    return std::optional<StoreLease>(StoreLease(std::get<int>(*outcome)));
}

StoreLeaseWait::StoreLeaseWait(ModelConfiguration configuration, QString purpose,
                               std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_ticket(std::make_unique<StoreLeaseTicket>(configuration, purpose)),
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
    // Only looks: the worker thread does the waiting.
    auto taken = m_ticket->take(std::chrono::steady_clock::time_point::min());
    if (!taken)
        finish(taken.error());
    else if (taken->has_value())
        finish(std::move(**taken));
    else
        m_timer.start(waitLookStep);
}

void StoreLeaseWait::finish(Result<StoreLease> result)
{
    m_timer.stop();
    // Leaves the line, so that a lock arriving after a timeout or cancel goes at once.
    m_ticket.reset();
    m_result.emplace(std::move(result));
    emit finished();
}

} // namespace pinora
