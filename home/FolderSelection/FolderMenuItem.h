#pragma once

#include <QString>

#include <functional>

namespace pinora {

// The row every folder menu shows for one scope (the home toolbar's folder menu, the tray
// panel, the main menu): checked on the current scope, and choosing it — checked or not —
// selects that scope again rather than toggling it off.
struct FolderMenuItem {
    // Shown as stored, never looked up in the string tables.
    QString name;
    // A symbol name of the kit's icon table.
    QString iconName;
    bool isCurrent = false;
    std::function<void()> select;

    // `name` as a menu shows it: a user's "&" stays a character instead of marking the
    // next one as the mnemonic.
    QString menuText() const;

    // Runs `select` whatever the row's checked state was.
    void choose() const;
};

// Doubles every "&" so that a menu shows the text as written.
QString escapedMenuText(const QString& text);

} // namespace pinora
