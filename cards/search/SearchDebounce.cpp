/*
 * Holds a search back until typing pauses: a change of text is announced at once and restarts the
 * wait, and the query takes the text over when the wait runs out.
 */
#include "SearchDebounce.h"

namespace pinora {

MonotonicDebounceTimer::MonotonicDebounceTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Emptied before the call, so a callback that starts a new wait keeps the function it has
        // just stored.
        if (auto fire = std::exchange(m_fire, {}))
            fire();
    });
}

void MonotonicDebounceTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delay);
}

void MonotonicDebounceTimer::stop()
{
    m_timer.stop();
    m_fire = {};
}

SearchDebounce::SearchDebounce(const QString& searchText, std::unique_ptr<DebounceTimer> timer,
                               QObject* parent)
    : QObject(parent), m_timer(std::move(timer)), m_searchText(searchText), m_query(searchText)
{
}

void SearchDebounce::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // Every change calls off the wait before it; back at the searched text, nothing waits.
    m_timer->stop();
    // With "ca" searched, typing "cat" and erasing the "t" within 200 ms ends here without a
    // queryChanged.
    if (m_query == m_searchText)
        return;
    m_timer->start(delay, [this] {
        if (m_query == m_searchText)
            return;
        m_query = m_searchText;
        emit queryChanged();
    });
}

} // namespace pinora
