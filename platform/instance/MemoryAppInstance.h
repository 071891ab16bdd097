#pragma once

#include "AppInstance.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace pinora {

// Instances that find each other through a shared in-process registry, for tests of what
// the program does as primary or secondary. A registry without a bus gives `alone`.
class MemoryAppInstance final : public AppInstance {
    Q_OBJECT
public:
    struct Registry {
        bool hasBus = true;
        QPointer<MemoryAppInstance> primary;
    };

    explicit MemoryAppInstance(std::shared_ptr<Registry> registry, QObject* parent = nullptr);

    Role claim() override;
    bool raisePrimary() override;
    bool handLink(const QString& link) override;

private:
    std::shared_ptr<Registry> m_registry;
    std::optional<Role> m_role;
};

} // namespace pinora
