#pragma once

#include "MemorySecretStore.h"
#include "NextSignal.h"

#include <QObject>

namespace pinora::testing {

// A keychain that answers reads only once released: a slow or locked Secret Service at
// start. With `holdRemovals`, a removal takes effect at once, in start order as the Secret
// Service runs its jobs, but answers only once `releaseRemovals()`: a slow sign-out.
class SlowSecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    MemorySecretStore inner;
    bool held = true;
    bool holdRemovals = false;

    void release()
    {
        held = false;
        emit released();
    }

    void releaseRemovals()
    {
        holdRemovals = false;
        emit removalsReleased();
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
    QCoro::Task<Status> remove(QString key) override
    {
        auto removing = inner.remove(std::move(key));
        const Status removed = co_await std::move(removing);
        if (holdRemovals) {
            auto released = http::NextSignal(this, &SlowSecretStore::removalsReleased);
            co_await released;
        }
        co_return removed;
    }

signals:
    void released();
    void removalsReleased();
};

} // namespace pinora::testing
