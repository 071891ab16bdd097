#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pinora {

// The hooks through which a sign-out withdraws the device's push registration before the
// identity goes away, and restores it when the sign-out fails. The desktop gets no push
// token, so the program only ever uses `disabled`.
struct PushRegistration {
    std::function<QCoro::Task<void>()> deregister;
    std::function<QCoro::Task<void>()> registerAgain;

    static PushRegistration disabled()
    {
        return {[]() -> QCoro::Task<void> { co_return; }, []() -> QCoro::Task<void> { co_return; }};
    }
};

// The data of a push-token registrar, for a platform that has push tokens. Nothing on the
// desktop makes one.
class PushRegistrar {
public:
    struct Asserted {
        QString token;
        QString userID;
    };

    PushRegistrar(std::function<std::optional<QString>()> currentUserID,
                  std::function<bool()> isAutoSyncEnabled,
                  std::function<QCoro::Task<std::optional<QString>>()> fetchToken,
                  std::function<QCoro::Task<bool>(QString, QString)> sendBind,
                  std::function<QCoro::Task<void>()> sendUnbind)
        : m_currentUserID(std::move(currentUserID)),
          m_isAutoSyncEnabled(std::move(isAutoSyncEnabled)), m_fetchToken(std::move(fetchToken)),
          m_sendBind(std::move(sendBind)), m_sendUnbind(std::move(sendUnbind))
    {
    }

private:
    std::function<std::optional<QString>()> m_currentUserID;
    std::function<bool()> m_isAutoSyncEnabled;
    std::function<QCoro::Task<std::optional<QString>>()> m_fetchToken;
    std::function<QCoro::Task<bool>(QString, QString)> m_sendBind;
    std::function<QCoro::Task<void>()> m_sendUnbind;
    std::optional<Asserted> m_asserted;
};

} // namespace pinora
