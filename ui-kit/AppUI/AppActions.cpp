/*
 * Holds one pending command for the home screen and the switcher entries it publishes back. send
 * stores and announces before it moves the token, and takePending empties the slot; a second send
 * before that replaces the first command.
 */
#include "AppActions.h"

#include "UuidText.h"

#include <QVariantMap>

namespace pinora {

bool operator==(const AppAction& a, const AppAction& b)
{
    if (a.kind != b.kind)
        return false;
    // Slots 1 and 2 make two selectFolder actions differ, while two sync actions are equal
    // whatever their other fields hold.
    switch (a.kind) {
    case AppAction::Kind::selectFolder:
        return a.slot == b.slot;
    case AppAction::Kind::showFolder:
        return a.folderID == b.folderID;
    default:
        return true;
    }
}

AppActions::AppActions(QObject* parent) : QObject(parent) {}

void AppActions::send(const AppAction& action)
{
    if (m_pending != action) {
        m_pending = action;
        emit pendingChanged();
    }
    ++m_token;
    emit tokenChanged();
}

std::optional<AppAction> AppActions::takePending()
{
    if (!m_pending)
        return std::nullopt;
    std::optional<AppAction> taken;
    // The member is empty before the signal goes out, so a slot that sends a new command does not
    // have it wiped here.
    taken.swap(m_pending);
    emit pendingChanged();
    return taken;
}

void AppActions::updateSwitchTargets(const QList<SwitchTarget>& targets,
                                     const std::optional<QUuid>& selection)
{
    // The entries are stored before the selection is announced, so its listeners find the new
    // list.
    if (m_switchTargets != targets) {
        m_switchTargets = targets;
        emit switchTargetsChanged();
    }
    if (m_selectedTargetID != selection) {
        m_selectedTargetID = selection;
        emit selectedTargetIDChanged();
    }
}

QVariantList AppActions::switchTargetsForQml() const
{
    QVariantList list;
    list.reserve(m_switchTargets.size());
    for (const SwitchTarget& target : m_switchTargets) {
        list.append(QVariantMap{{QStringLiteral("id"), uuidText(target.id)},
                                {QStringLiteral("name"), target.name},
                                {QStringLiteral("iconName"), target.iconName}});
    }
    return list;
}

QString AppActions::selectedTargetIDText() const
{
    return m_selectedTargetID ? uuidText(*m_selectedTargetID) : QString();
}

} // namespace pinora
