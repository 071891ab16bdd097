#pragma once

#include "SecretStore.h"

#include <QHash>

namespace pinora {

// Keeps secrets in memory only: for tests, and for code that must run without a
// keychain. `failure`, when set, makes every call fail with it (a locked keychain).
class MemorySecretStore final : public SecretStore {
public:
    std::optional<Error> failure;

    QCoro::Task<Result<std::optional<QByteArray>>> read(QString key) override;
    QCoro::Task<Status> write(QString key, QByteArray secret) override;
    QCoro::Task<Status> remove(QString key) override;

private:
    QHash<QString, QByteArray> m_secrets;
};

} // namespace pinora
