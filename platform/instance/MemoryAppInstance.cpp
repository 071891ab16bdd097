/*
 * Plays several instances inside one process: those that share a Registry find the primary through
 * its pointer, and their requests reach it as queued signals.
 */
#include "MemoryAppInstance.h"

namespace pinora {

MemoryAppInstance::MemoryAppInstance(std::shared_ptr<Registry> registry, QObject* parent)
    : AppInstance(parent), m_registry(std::move(registry))
{
}

AppInstance::Role MemoryAppInstance::claim()
{
    if (m_role)
        return *m_role;
    if (!m_registry->hasBus)
        m_role = Role::alone;
    else if (m_registry->primary)
        m_role = Role::secondary;
    else {
        m_registry->primary = this;
        m_role = Role::primary;
    }
    return *m_role;
}

bool MemoryAppInstance::raisePrimary()
{
    // The QPointer becomes null when the primary is destroyed, so a secondary then gets false
    // while its role stays as decided.
    if (m_role != Role::secondary || !m_registry->primary)
        return false;
    QMetaObject::invokeMethod(m_registry->primary.data(), &AppInstance::raiseRequested,
                              Qt::QueuedConnection);
    return true;
}

bool MemoryAppInstance::handLink(const QString& link)
{
    if (m_role != Role::secondary || !m_registry->primary || link.isEmpty() ||
        link.size() > maxLinkLength)
        return false;
    MemoryAppInstance* primary = m_registry->primary.data();
    // Queued, so true is returned before the primary has heard of the link.
    QMetaObject::invokeMethod(
        primary, [primary, link] { emit primary->linkReceived(link); }, Qt::QueuedConnection);
    return true;
}

} // namespace pinora
