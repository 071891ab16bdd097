/*
 * Runs each secret operation as one QtKeychain job and suspends the calling coroutine until that
 * job reports finished. read(), write() and remove() follow one path: makeJob() configures the
 * job, finish() starts it and waits, then the job's error is mapped to a result. The coroutine
 * frame owns the job throughout, so its error and data can still be read after the wait.
 */
#include "KeychainSecretStore.h"

#include "NextSignal.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace pinora {

namespace {

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<JobType>(service);
    // QtKeychain jobs delete themselves after finishing by default; here the unique_ptr owns the
    // job, so that would be a second delete.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

Error jobError(const QKeychain::Job& job)
{
    return Error{SecretStore::errorDomain, static_cast<qint64>(job.error()), job.errorString()};
}

QCoro::Task<void> finish(QKeychain::Job* job)
{
    job->start();
    // Nothing may suspend between start() and this line, or finished could be emitted before
    // anything waits for it.
    http::NextSignal finished(job, &QKeychain::Job::finished);
    co_await finished;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<Result<std::optional<QByteArray>>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    auto done = finish(job.get());
    co_await std::move(done);
    // Tested before the general error check, or a key never written would read as a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QByteArray>();
    if (job->error() != QKeychain::NoError)
        co_return jobError(*job);
    co_return std::optional<QByteArray>(job->binaryData());
}

QCoro::Task<Status> KeychainSecretStore::write(QString key, QByteArray secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(secret);
    auto done = finish(job.get());
    co_await std::move(done);
    if (job->error() != QKeychain::NoError)
        co_return jobError(*job);
    co_return Status{};
}

QCoro::Task<Status> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    auto done = finish(job.get());
    co_await std::move(done);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return jobError(*job);
    co_return Status{};
}

} // namespace pinora
