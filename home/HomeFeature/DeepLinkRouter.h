#pragma once

#include "ContinuousClock.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace pinora {

// Where a card link opened from outside ("pinora://copy?id=…", from the desktop widget or
// another program) waits until the home screen can act on it. It keeps one request — a
// newer link replaces one not yet taken — and hands it out only while it is at most a
// minute old, so that a link opened while no window could serve it does not copy a card
// long after the user has moved on.
//
// Ages are measured on the continuous clock: a wall clock set back or forward meanwhile
// neither revives a stale link nor drops a fresh one.
//
// GUI thread only. `token` moves on every accepted link, also a repeat of the same card,
// so that the home screen sees each one; the other properties notify only real changes.
class DeepLinkRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application keeps one router for its whole run.")
    Q_PROPERTY(qint64 token READ token NOTIFY tokenChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)

public:
    using Clock = ContinuousClock;
    using Now = std::function<Clock::time_point()>;

    // The one request there is: copy this card.
    struct Request {
        QUuid copyCardID;
        friend bool operator==(const Request&, const Request&) = default;
    };

    // The longest a link waits to be served.
    static constexpr std::chrono::seconds maximumAge{60};

    explicit DeepLinkRouter(Now now = Clock::now, QObject* parent = nullptr);

    const std::optional<Request>& pending() const { return m_pending; }
    bool hasPending() const { return m_pending.has_value(); }
    qint64 token() const { return m_token; }
    // Arrival of the latest accepted link; nothing before the first.
    const std::optional<Clock::time_point>& receivedAt() const { return m_receivedAt; }

    // Takes the link as received (scheme and host compare case-sensitively). True when it
    // names a card to copy and is now the pending request; otherwise nothing changes.
    // Whether the card exists is for the taker to find out.
    Q_INVOKABLE bool handle(const QString& urlText);

    // The pending request when at most a minute old, else nothing; the request is cleared
    // either way.
    std::optional<Request> takePending();

signals:
    void tokenChanged();
    void pendingChanged();

private:
    void setPending(const std::optional<Request>& request);

    Now m_now;
    std::optional<Request> m_pending;
    qint64 m_token = 0;
    std::optional<Clock::time_point> m_receivedAt;
};

} // namespace pinora
