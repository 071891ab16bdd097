/*
 * Links a Flickable to a CardsScrollRestoration in both directions: geometry and movement signals
 * become metrics and phases, and the offsets it answers with are written back to contentY. The
 * restoration exists only between start() and stop(). Each input setter stops, stores the new
 * value and starts again, and start() does nothing until the QML object is complete and every
 * input is set.
 */
#include "FlickableScrollRestoration.h"

#include "CardGrid.h"

namespace pinora {

namespace {

// A property the object lacks gives an invalid QVariant, which reads as 0.
qreal number(const QObject* object, const char* name)
{
    return object->property(name).toReal();
}

bool flag(const QObject* object, const char* name)
{
    return object->property(name).toBool();
}

} // namespace

FlickableScrollRestoration::FlickableScrollRestoration(QObject* parent) : QObject(parent) {}

FlickableScrollRestoration::~FlickableScrollRestoration()
{
    stop();
}

void FlickableScrollRestoration::setFlickable(QQuickItem* flickable)
{
    if (flickable == m_flickable)
        return;
    // Comes before the new value is stored, so the old restoration is closed while the inputs it
    // was built from are still in place. The other setters keep this order too.
    stop();
    m_flickable = flickable;
    emit inputChanged();
    start();
}

QObject* FlickableScrollRestoration::memory() const
{
    return m_memory.data();
}

void FlickableScrollRestoration::setMemory(QObject* memory)
{
    auto* scrollMemory = qobject_cast<CardsScrollMemory*>(memory);
    if (scrollMemory == m_memory)
        return;
    stop();
    m_memory = scrollMemory;
    emit inputChanged();
    start();
}

QObject* FlickableScrollRestoration::ledger() const
{
    return m_ledger.data();
}

void FlickableScrollRestoration::setLedger(QObject* ledger)
{
    auto* frames = qobject_cast<CardFrameLedger*>(ledger);
    if (frames == m_ledger)
        return;
    stop();
    m_ledger = frames;
    emit inputChanged();
    start();
}

QVariant FlickableScrollRestoration::scopeValue() const
{
    return m_scope ? QVariant(CardGrid::scopeValue(*m_scope)) : QVariant();
}

void FlickableScrollRestoration::setScopeValue(const QVariant& value)
{
    const auto scope = CardGrid::scopeFrom(value);
    if (scope == m_scope)
        return;
    stop();
    m_scope = scope;
    emit inputChanged();
    start();
}

void FlickableScrollRestoration::componentComplete()
{
    // Before this point the QML engine may still be assigning properties one by one, so start()
    // returned early.
    m_complete = true;
    start();
}

void FlickableScrollRestoration::start()
{
    // Set up once, when everything is given: the grid's restoration takes the anchor of
    // its scope as it comes on screen.
    if (!m_complete || m_restoration || !m_flickable || !m_memory || !m_ledger || !m_scope)
        return;
    m_restoration = std::make_unique<CardsScrollRestoration>(m_memory, *m_scope, *m_ledger);
    m_opened = false;
    m_phase = currentPhase();
    // The signals are named as strings because QQuickItem does not declare all of them; the
    // connections are kept so that stop() can undo exactly these.
    for (const char* signal :
         {SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(heightChanged()),
          SIGNAL(topMarginChanged()), SIGNAL(bottomMarginChanged())})
        m_connections << connect(m_flickable, signal, this, SLOT(geometryChanged()));
    for (const char* signal :
         {SIGNAL(movingChanged()), SIGNAL(draggingChanged()), SIGNAL(flickingChanged())})
        m_connections << connect(m_flickable, signal, this, SLOT(movementChanged()));
    m_restoration->appeared();
    geometryChanged();
}

void FlickableScrollRestoration::stop()
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_restoration)
        m_restoration->disappeared();
    m_restoration.reset();
}

qreal FlickableScrollRestoration::origin() const
{
    return m_flickable ? number(m_flickable, "originY") : 0;
}

// With originY −40 and topMargin 10, contentY is −50 at the top, which gives an offset of −10.
ScrollMetrics FlickableScrollRestoration::metrics() const
{
    if (!m_flickable)
        return {};
    // Counted from where the content begins (a header sits above a list's first cell), a
    // Flickable's contentY is −topMargin at the top, as the offset is.
    return ScrollMetrics{number(m_flickable, "contentY") - origin(),
                         number(m_flickable, "contentHeight"), m_flickable->height(),
                         number(m_flickable, "topMargin"), number(m_flickable, "bottomMargin")};
}

void FlickableScrollRestoration::geometryChanged()
{
    if (!m_restoration || !m_flickable)
        return;
    m_restoration->setContentOrigin(origin());
    const ScrollMetrics now = metrics();
    // First the remembered fraction of the range, as soon as there is one to take.
    if (!m_opened && now.containerHeight > 0 && now.contentHeight > 0) {
        // Set before contentY is written, since that write enters this slot again before it
        // returns; the inner call skips the opening jump and goes on to the restoration's
        // geometryChanged().
        m_opened = true;
        if (const auto pending = m_restoration->pending()) {
            const qreal offset = ScrollAnchors::openingOffset(*pending, now);
            // Half a pixel or less is not worth a write: at offset 120 with an opening offset of
            // 120.4, the code goes straight on below.
            if (std::abs(offset - now.offset) > 0.5) {
                m_flickable->setProperty("contentY", offset + origin());
                return; // the change comes back here
            }
        }
    }
    if (const auto target = m_restoration->geometryChanged(now))
        m_flickable->setProperty("contentY", *target + origin());
}

// Depends on m_phase, the phase before this one. When dragging ends while the movement goes on,
// tracking becomes decelerating and stays so until idle; movement from idle without a drag gives
// interacting and keeps it.
CardsScrollRestoration::Phase FlickableScrollRestoration::currentPhase() const
{
    using Phase = CardsScrollRestoration::Phase;
    if (!m_flickable || !flag(m_flickable, "moving"))
        return Phase::idle;
    if (flag(m_flickable, "dragging"))
        return Phase::tracking;
    // A movement that starts without a drag is the wheel or the keys; one that goes on
    // after a drag is its deceleration.
    return m_phase == Phase::idle ? Phase::interacting
                                  : (m_phase == Phase::tracking ? Phase::decelerating : m_phase);
}

void FlickableScrollRestoration::movementChanged()
{
    if (!m_restoration)
        return;
    const auto phase = currentPhase();
    if (phase == m_phase)
        return;
    // m_phase is replaced before the call below, so a movement signal raised during phaseChanged()
    // is compared with the new phase.
    const auto previous = std::exchange(m_phase, phase);
    m_restoration->setContentOrigin(origin());
    m_restoration->phaseChanged(previous, phase, metrics());
}

} // namespace pinora
