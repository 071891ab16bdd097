#include "ModelObject.h"

#include "ModelContext.h"

#include <QAtomicInteger>

namespace pinora {

// Rows of objects that were never saved: negative and unique within the process, so that
// a temporary identifier never names two objects.
qint64 ModelObject::temporaryRow()
{
    static QAtomicInteger<qint64> counter(0);
    return -counter.fetchAndAddRelaxed(1) - 1;
}

ModelObject::ModelObject(Entity entity, int propertyCount, bool loaded)
    : m_entity(entity), m_propertyCount(propertyCount),
      m_loaded(loaded ? (quint32(1) << propertyCount) - 1 : 0), m_row(temporaryRow())
{
}

ModelObject::~ModelObject()
{
    if (m_context)
        m_context->forget(this);
}

int ModelObject::addObserver(Observer observer)
{
    const int token = m_nextObserver++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void ModelObject::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void ModelObject::ensureLoaded(int property) const
{
    if ((m_loaded & bit(property)) == 0)
        ensureAllLoaded();
}

void ModelObject::ensureAllLoaded() const
{
    if (m_loaded == allProperties())
        return;
    if (m_context && m_row > 0)
        m_context->faultIn(const_cast<ModelObject&>(*this));
    // A record that vanished from the store keeps the defaults of what could not load.
    m_loaded = allProperties();
}

void ModelObject::willChange(int property)
{
    const quint32 b = bit(property);
    if ((m_changed & b) == 0) {
        keepCommitted(property);
        m_committedLoaded |= (m_loaded & b);
        const bool first = m_changed == 0;
        m_changed |= b;
        if (first && m_context)
            m_context->noteChanged(*this);
    }
    m_loaded |= b;
}

void ModelObject::didChange(int property)
{
    // Observers may remove themselves while being told.
    const auto observers = m_observers;
    for (const auto& [token, observer] : observers)
        observer(property);
}

void ModelObject::commitChanges()
{
    m_changed = 0;
    m_committedLoaded = 0;
    m_listedAsChanged = false;
    dropCommitted();
}

void ModelObject::rollbackChanges()
{
    const quint32 changed = m_changed;
    for (int p = 0; p < m_propertyCount; ++p) {
        if ((changed & bit(p)) == 0)
            continue;
        restoreCommitted(p);
        // A property written before it was ever loaded loads from the store again.
        m_loaded = (m_loaded & ~bit(p)) | (m_committedLoaded & bit(p));
    }
    commitChanges();
    for (int p = 0; p < m_propertyCount; ++p) {
        if (changed & bit(p))
            didChange(p);
    }
}

} // namespace pinora
