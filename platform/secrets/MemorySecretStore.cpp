/*
 * Implements the store on a hash: each call checks `failure` first and completes without
 * suspending, so an injected error leaves the stored secrets untouched.
 */
#include "MemorySecretStore.h"

namespace pinora {

QCoro::Task<Result<std::optional<QByteArray>>> MemorySecretStore::read(QString key)
{
    if (failure)
        co_return Error(*failure);
    // value() gives an empty array for a missing key, which would look like a stored empty secret.
    if (!m_secrets.contains(key))
        co_return std::optional<QByteArray>();
    co_return std::optional<QByteArray>(m_secrets.value(key));
}

QCoro::Task<Status> MemorySecretStore::write(QString key, QByteArray secret)
{
    if (failure)
        co_return Error(*failure);
    m_secrets.insert(key, secret);
    co_return Status{};
}

QCoro::Task<Status> MemorySecretStore::remove(QString key)
{
    if (failure)
        co_return Error(*failure);
    m_secrets.remove(key);
    co_return Status{};
}

} // namespace pinora
