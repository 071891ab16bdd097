#pragma once

#include "MemorySecretStore.h"
#include "NextSignal.h"

#include <QObject>

namespace pinora::testing {

// A keychain that answers reads only once released: a slow or locked Secret Service at
// start.
class SlowSecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    MemorySecretStore inner;
    bool held = true;

    void release()
    {
        held = false;
        emit released();
    }

    QCoro::Task<Result<std::optional<QByteArray>>> read(QString key) override
    {
        if (held) {
            http::NextSignal release(this, &SlowSecretStore::released);
            co_await release;
        }
        auto reading = inner.read(key);
        co_return co_await std::move(reading);
    }
    QCoro::Task<Status> write(QString key, QByteArray secret) override
    {
        return inner.write(std::move(key), std::move(secret));
    }
    QCoro::Task<Status> remove(QString key) override { return inner.remove(std::move(key)); }

signals:
    void released();
};

} // namespace pinora::testing
