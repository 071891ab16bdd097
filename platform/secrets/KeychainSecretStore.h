#pragma once

#include "SecretStore.h"

namespace pinora {

// The desktop keychain through QtKeychain (the Secret Service on Linux). Never falls
// back to a plain file: without a keychain every call fails.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<Result<std::optional<QByteArray>>> read(QString key) override;
    QCoro::Task<Status> write(QString key, QByteArray secret) override;
    QCoro::Task<Status> remove(QString key) override;

private:
    QString m_service;
};

} // namespace pinora
