/*
 * Sorts the shortcut actions into the sections of the shortcuts pane. The switch in of() alone
 * decides the section, and actions() filters the full list through it, so the two cannot disagree.
 */
#include "ShortcutGroup.h"

namespace pinora {

QString ShortcutGroups::titleKey(ShortcutGroup group)
{
    switch (group) {
    case ShortcutGroup::cards:
        return QStringLiteral("shortcuts.group.cards");
    case ShortcutGroup::folders:
        return QStringLiteral("shortcuts.group.folders");
    case ShortcutGroup::app:
        break;
    }
    return QStringLiteral("shortcuts.group.app");
}

ShortcutGroup ShortcutGroups::of(ShortcutAction action)
{
    // There is no default, so a compiler can warn about an action that is not listed; such an
    // action would land in the app group through the final return.
    switch (action) {
    case ShortcutAction::cardSlots:
    case ShortcutAction::newTextCard:
    case ShortcutAction::newImageCard:
    case ShortcutAction::pasteClipboard:
        return ShortcutGroup::cards;
    case ShortcutAction::folderSlots:
    case ShortcutAction::nextFolder:
    case ShortcutAction::previousFolder:
    case ShortcutAction::manageFolders:
        return ShortcutGroup::folders;
    case ShortcutAction::menuBarPanel:
    case ShortcutAction::sync:
        break;
    }
    return ShortcutGroup::app;
}

QList<ShortcutAction> ShortcutGroups::actions(ShortcutGroup group)
{
    QList<ShortcutAction> result;
    for (ShortcutAction action : allShortcutActions()) {
        if (of(action) == group)
            result.append(action);
    }
    return result;
}

} // namespace pinora
