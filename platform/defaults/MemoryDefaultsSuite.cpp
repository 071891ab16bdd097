/*
 * Holds values in a mutex-guarded hash; writing an equal value succeeds without a signal.
 */
#include "MemoryDefaultsSuite.h"

namespace pinora {

QVariant MemoryDefaultsSuite::value(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_values.value(key);
}

bool MemoryDefaultsSuite::write(const QString& key, const QVariant& value)
{
    {
        QMutexLocker locker(&m_mutex);
        if (sameValue(m_values.value(key), value))
            return true;
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }
    // Outside the lock, because a directly connected slot may read the suite again.
    emit valueChanged(key);
    return true;
}

} // namespace pinora
