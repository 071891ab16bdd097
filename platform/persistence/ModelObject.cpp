/*
 * Tracks, in bit masks with one bit per property, which values are in memory and which were
 * written since the last save. A read of an absent value goes through loadMissing to the context's
 * faultIn. A write runs willChange, then the assignment, then didChange, so the old value is kept
 * before it is overwritten. Afterwards commitChanges drops the kept values, or rollbackChanges
 * puts them back.
 */
#include "ModelObject.h"

#include "Log.h"
#include "ModelContext.h"
#include "PersistenceError.h"

#include <QAtomicInteger>

namespace pinora {

// Rows of objects that were never saved: negative and unique within the process, so that
// a temporary identifier never names two objects.
qint64 ModelObject::temporaryRow()
{
    static QAtomicInteger<qint64> counter(0);
    // The fetch returns the old count, so rows run -1, -2, -3 and never start at 0.
    return -counter.fetchAndAddRelaxed(1) - 1;
}

// With loaded true and 3 properties the mask is (1 << 3) - 1 = 7; propertyCount must stay below 32
// for the shift to be defined.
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
    if ((m_loaded & bit(property)) != 0)
        return;
    // faultIn sets m_gone when the record has vanished, so that case stays out of the log.
    if (const Status status = loadMissing(bit(property)); !status && !m_gone)
        qCWarning(log::store) << "could not load record:" << status.error().message;
}

void ModelObject::ensureAllLoaded() const
{
    if (m_loaded == allProperties())
        return;
    if (const Status status = loadMissing(allProperties()); !status && !m_gone)
        qCWarning(log::store) << "could not load record:" << status.error().message;
}

Status ModelObject::load() const
{
    return loadMissing(allProperties());
}

Status ModelObject::loadMissing(quint32 wanted) const
{
    if ((wanted & ~m_loaded) == 0)
        return {};
    if (m_gone)
        return PersistenceError::make(PersistenceError::recordGone,
                                      QStringLiteral("record no longer exists"));
    // A record that was never saved holds all of its values; so does one whose context
    // is gone, which has nothing left to load from.
    if (!m_context || m_row <= 0) {
        m_loaded = allProperties();
        return {};
    }
    return m_context->faultIn(const_cast<ModelObject&>(*this), wanted);
}

void ModelObject::makeStorable(QString& text)
{
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (!chars[i].isSurrogate())
            continue;
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        text[i] = QChar::ReplacementCharacter;
        // Writing through text[i] can detach shared data and move the buffer, so the pointer is
        // fetched again.
        chars = text.constData();
    }
}

void ModelObject::willChange(int property)
{
    if (m_context)
        m_context->notePendingChange();
    const quint32 b = bit(property);
    if ((m_changed & b) == 0) {
        keepCommitted(property);
        // Taken on the first write only: a later one would see the bit set below and mistake the
        // written value for a loaded one.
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
    // commitChanges clears m_changed, yet the last loop still needs to know which properties to
    // report.
    const quint32 changed = m_changed;
    for (int p = 0; p < m_propertyCount; ++p) {
        if ((changed & bit(p)) == 0)
            continue;
        restoreCommitted(p);
        // A property written before it was ever loaded loads from the store again.
        m_loaded = (m_loaded & ~bit(p)) | (m_committedLoaded & bit(p));
    }
    // Comes before the observers are told, so the first call already finds every value restored
    // and no change recorded.
    commitChanges();
    for (int p = 0; p < m_propertyCount; ++p) {
        if (changed & bit(p))
            didChange(p);
    }
}

} // namespace pinora
