/*
 * A source and its tokens share one State, whose mutex guards the flag and the handlers waiting
 * for it. cancel() sets the flag and takes the handlers in one locked step, then calls them
 * unlocked, so a handler may itself use the token. Registrations hold the state weakly and do not
 * keep it alive.
 */
#include "CancellationToken.h"

#include <QtGlobal>

#include <map>
#include <mutex>

namespace pinora {

struct CancellationToken::State {
    std::mutex lock;
    bool cancelled = false;
    quint64 nextID = 1;
    std::map<quint64, std::function<void()>> handlers;
};

bool CancellationToken::isCancelled() const
{
    if (!m_state)
        return false;
    std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> handler) const
{
    Registration registration;
    if (!m_state)
        return registration;
    {
        std::lock_guard guard(m_state->lock);
        // Checked and added under one lock, so a concurrent cancel() either finds the handler or
        // is seen here; none is missed.
        if (!m_state->cancelled) {
            registration.m_id = m_state->nextID++;
            m_state->handlers.emplace(registration.m_id, std::move(handler));
            registration.m_state = m_state;
            return registration;
        }
    }
    handler();
    return registration;
}

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id)
{
    other.m_id = 0;
}

CancellationToken::Registration&
CancellationToken::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        // Removes the handler held so far, which would otherwise stay installed with nothing left
        // to remove it.
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    reset();
}

void CancellationToken::Registration::reset()
{
    // The state may already be gone, and its handlers with it.
    if (auto state = m_state.lock()) {
        std::lock_guard guard(state->lock);
        state->handlers.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

CancellationSource::CancellationSource() : m_state(std::make_shared<CancellationToken::State>()) {}

CancellationToken CancellationSource::token() const
{
    return CancellationToken(m_state);
}

void CancellationSource::cancel() const
{
    std::map<quint64, std::function<void()>> handlers;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Leaves the shared map empty, so a registration reset by a running handler does not
        // disturb the loop below.
        handlers.swap(m_state->handlers);
    }
    for (auto& [id, handler] : handlers)
        handler();
}

bool CancellationSource::isCancelled() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

} // namespace pinora
