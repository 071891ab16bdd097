#pragma once

#include "Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace pinora {

// Secrets such as refresh tokens, kept by the desktop's keychain. A read of a key that
// holds nothing is an absent value, not an error: a locked or unreachable keychain is
// an error, which callers must tell apart from "signed out".
class SecretStore {
public:
    static inline const QString errorDomain = QStringLiteral("keychain");

    virtual ~SecretStore() = default;
    virtual QCoro::Task<Result<std::optional<QByteArray>>> read(QString key) = 0;
    virtual QCoro::Task<Status> write(QString key, QByteArray secret) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<Status> remove(QString key) = 0;
};

} // namespace pinora
