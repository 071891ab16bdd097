/*
 * Holds the newest accepted card link until someone takes it: handle() parses and stores it,
 * stamps its arrival and moves the token, and takePending() hands it out once, or drops it when it
 * has waited too long.
 */
#include "DeepLinkRouter.h"

#include "AppLink.h"

namespace pinora {

DeepLinkRouter::DeepLinkRouter(Now now, QObject* parent) : QObject(parent), m_now(std::move(now)) {}

bool DeepLinkRouter::handle(const QString& urlText)
{
    const std::optional<AppLink> link = AppLink::fromUrl(urlText);
    if (!link)
        return false;
    // Pending and arrival first: whoever wakes on the token finds both in place.
    setPending(Request{link->id});
    m_receivedAt = m_now();
    ++m_token;
    emit tokenChanged();
    return true;
}

std::optional<DeepLinkRouter::Request> DeepLinkRouter::takePending()
{
    if (!m_pending)
        return std::nullopt;
    std::optional<Request> taken = m_pending;
    setPending(std::nullopt);
    // The comparison is strict, so a request exactly 60 seconds old is still handed out.
    if (m_receivedAt && m_now() - *m_receivedAt > maximumAge)
        return std::nullopt;
    return taken;
}

void DeepLinkRouter::setPending(const std::optional<Request>& request)
{
    if (m_pending == request)
        return;
    m_pending = request;
    emit pendingChanged();
}

} // namespace pinora
