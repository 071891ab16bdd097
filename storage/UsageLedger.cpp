#include "UsageLedger.h"

#include "AppGroup.h"
#include "LocalFiles.h"
#include "Log.h"
#include "LogFormat.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace pinora {
namespace {

constexpr auto lockRetryStep = std::chrono::milliseconds(5);
// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the ledger's zero.
constexpr qint64 referenceDateMSecs = 978'307'200'000;
// Far beyond any real date, well inside what a millisecond count can hold.
constexpr double largestLedgerSeconds = 1e14;

const QString ledgerErrorDomain = QStringLiteral("ClipStorage.UsageLedger");

QDateTime dateFromLedger(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + qRound64(seconds * 1000.0), Qt::UTC);
}

double ledgerSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

// The exclusive lock of one operation: open, then flock without blocking until the
// deadline. Unlocks and closes when it goes.
class LedgerLock {
public:
    static Result<std::unique_ptr<LedgerLock>> take(const QString& lockPath,
                                                    std::chrono::milliseconds timeout)
    {
        const QByteArray name = QFile::encodeName(lockPath);
        int fd = -1;
        // Close-on-exec: a program we start must not inherit the lock and keep it.
        do {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return posixError(errno);

        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(fd);
                return posixError(error);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return posixError(ETIMEDOUT, QStringLiteral("usage ledger is locked"));
            }
            std::this_thread::sleep_for(lockRetryStep);
        }
        return std::make_unique<LedgerLock>(fd);
    }

    explicit LedgerLock(int fd) : m_fd(fd) {}
    LedgerLock(const LedgerLock&) = delete;
    LedgerLock& operator=(const LedgerLock&) = delete;
    ~LedgerLock()
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }

private:
    int m_fd;
};

Result<UsageDates> decodeLedger(const QByteArray& content)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Error{ledgerErrorDomain, 1, QStringLiteral("ledger is not a JSON object")};
    UsageDates dates;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const double seconds = it.value().toDouble();
        if (!it.value().isDouble() || !(std::abs(seconds) <= largestLedgerSeconds))
            return Error{ledgerErrorDomain, 2, QStringLiteral("ledger date is not a date")};
        // Names that are no card identifier are dropped; the next write leaves them out.
        if (const std::optional<QUuid> id = parseUuid(it.key()))
            dates.insert(*id, dateFromLedger(seconds));
    }
    return dates;
}

QByteArray encodeLedger(const UsageDates& dates)
{
    QJsonObject object;
    for (auto it = dates.constBegin(); it != dates.constEnd(); ++it)
        object.insert(uuidText(it.key()), ledgerSeconds(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Moves a damaged ledger out of the way so recording can go on with a fresh one. Each
// damaged file stays beside it, under a name of its own, for whoever wants to look: a
// second damage must not overwrite the first.
Result<UsageDates> setAside(const UsageLedgerStore& store, const Error& why)
{
    const QString stamped = store.setAsidePath(QDateTime::currentDateTimeUtc());
    QString target = stamped;
    // Inside the ledger lock no other process sets a ledger aside, so a free name stays free.
    for (int n = 2; LocalFiles::itemExists(target); ++n)
        target = stamped + QLatin1Char('-') + QString::number(n);
    const QByteArray from = QFile::encodeName(store.path());
    const QByteArray to = QFile::encodeName(target);
    if (std::rename(from.constData(), to.constData()) != 0 && errno != ENOENT)
        return posixError(errno);
    qCWarning(log::store()).noquote()
        << QStringLiteral("usage ledger undecodable (%1); moved aside, starting a new one")
               .arg(LogFormat::errorText(why));
    return UsageDates();
}

// Inside the lock. Only content that cannot be decoded goes aside: a read that failed
// (a file we may not read, a FIFO, an I/O error) says nothing about the entries, which
// the next read may well get.
Result<UsageDates> readLedger(const UsageLedgerStore& store)
{
    const Result<std::optional<QByteArray>> content =
        LocalFiles::readWhole(store.path(), UsageLedger::maxFileBytes);
    if (!content) {
        if (LocalFiles::isTooLarge(content.error()))
            return setAside(store, content.error());
        return content.error();
    }
    if (!content.value())
        return UsageDates();
    Result<UsageDates> dates = decodeLedger(*content.value());
    if (!dates)
        return setAside(store, dates.error());
    return dates;
}

template <typename Body>
auto underLock(const UsageLedgerStore& store, Body&& body) -> decltype(body())
{
    const auto lock = LedgerLock::take(store.lockPath(), store.lockTimeout());
    if (!lock)
        return lock.error();
    return body();
}

} // namespace

UsageLedgerStore::UsageLedgerStore(QString path, std::chrono::milliseconds lockTimeout)
    : m_path(std::move(path)), m_lockTimeout(lockTimeout)
{
}

QString UsageLedgerStore::lockPath() const
{
    return m_path + QStringLiteral(".lock");
}

QString UsageLedgerStore::setAsidePath(const QDateTime& when) const
{
    return m_path + QStringLiteral(".corrupt-") +
           when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
}

Result<UsageDates> UsageLedgerStore::load() const
{
    return underLock(*this, [this] { return readLedger(*this); });
}

Status UsageLedgerStore::record(const QUuid& id, const QDateTime& date) const
{
    return underLock(*this, [&]() -> Status {
        Result<UsageDates> dates = readLedger(*this);
        if (!dates)
            return dates.error();
        const auto known = dates->constFind(id);
        if (known != dates->constEnd() && !(known.value() < date))
            return {};
        dates->insert(id, date);
        return LocalFiles::writeAtomically(m_path, encodeLedger(*dates));
    });
}

Status UsageLedgerStore::acknowledge(const UsageDates& entries) const
{
    if (entries.isEmpty())
        return {};
    return underLock(*this, [&]() -> Status {
        Result<UsageDates> dates = readLedger(*this);
        if (!dates)
            return dates.error();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            const auto stored = dates->constFind(it.key());
            if (stored != dates->constEnd() && stored.value() <= it.value())
                dates->remove(it.key());
        }
        return LocalFiles::writeAtomically(m_path, encodeLedger(*dates));
    });
}

namespace UsageLedger {

std::optional<QString> path()
{
    const std::optional<QString> container = AppGroup::containerPath();
    if (!container)
        return std::nullopt;
    return QDir(*container).filePath(fileName);
}

std::optional<UsageLedgerStore> store()
{
    const std::optional<QString> ledger = path();
    if (!ledger)
        return std::nullopt;
    return UsageLedgerStore(*ledger, lockTimeout);
}

UsageDates load()
{
    const std::optional<UsageLedgerStore> ledger = store();
    if (!ledger)
        return {};
    Result<UsageDates> dates = ledger->load();
    return dates ? std::move(dates).value() : UsageDates();
}

bool record(const QUuid& id)
{
    const std::optional<UsageLedgerStore> ledger = store();
    return ledger && ledger->record(id, QDateTime::currentDateTimeUtc()).ok();
}

} // namespace UsageLedger

} // namespace pinora
