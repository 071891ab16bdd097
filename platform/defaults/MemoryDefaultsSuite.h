#pragma once

#include "DefaultsSuite.h"

#include <QHash>
#include <QMutex>

namespace pinora {

// A suite that lives and dies with the object: for tests and previews.
class MemoryDefaultsSuite final : public DefaultsSuite {
    Q_OBJECT
public:
    using DefaultsSuite::DefaultsSuite;

    QVariant value(const QString& key) const override;

protected:
    bool write(const QString& key, const QVariant& value) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};

} // namespace pinora
