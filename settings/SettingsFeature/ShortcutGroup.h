#pragma once

#include "ShortcutCombo.h"

#include <QList>
#include <QString>

#include <array>

namespace pinora {

// The sections of the shortcuts pane, in their order.
enum class ShortcutGroup { cards, folders, app };

namespace ShortcutGroups {

constexpr std::array<ShortcutGroup, 3> all()
{
    return {ShortcutGroup::cards, ShortcutGroup::folders, ShortcutGroup::app};
}

// "shortcuts.group.cards" …: a key into the string table.
QString titleKey(ShortcutGroup group);
// The group an action is listed in.
ShortcutGroup of(ShortcutAction action);
// The group's actions in the order of all shortcut actions, so every action is in exactly
// one group.
QList<ShortcutAction> actions(ShortcutGroup group);

} // namespace ShortcutGroups
} // namespace pinora
