#pragma once

#include "DropItemProvider.h"

#include <QObject>

namespace pinora {

// The outside content one drop delivered, handed from the drop target to its owner. The
// providers carry everything they will load (the drop's data was copied when it landed),
// so the owner may read them later, after the drop itself is over.
class ContentDrop final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
public:
    explicit ContentDrop(DropItemProviders providers, QObject* parent = nullptr)
        : QObject(parent), m_providers(std::move(providers))
    {
    }

    const DropItemProviders& providers() const { return m_providers; }
    int count() const { return int(m_providers.size()); }

private:
    DropItemProviders m_providers;
};

} // namespace pinora
