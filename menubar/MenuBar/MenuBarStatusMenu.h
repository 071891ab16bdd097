#pragma once

#include "MenuBarFocusReturn.h"
#include "MenuBarSyncLine.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QFontMetrics;
class QMenu;

namespace pinora {

class ShortcutStore;

// The menu of a right click on the tray icon: the sync line, the panel with its hot key,
// the main window, and Quit. It remembers what the user chose, for the controller to act
// on once the menu has closed. One per opening.
class MenuBarStatusMenu : public QObject {
    Q_OBJECT
public:
    // The detail under the sync line keeps the menu at most this wide, or as wide as the
    // menu is without it.
    static constexpr int detailWidth = 330;

    explicit MenuBarStatusMenu(std::function<void()> openApp, QObject* parent = nullptr);

    MenuBarFocusReturn::StatusMenuChoice choice() const { return m_choice; }

    void openPanelSelected();
    void openAppSelected();

    std::unique_ptr<QMenu> makeMenu(const MenuBarSyncLine& line, const ShortcutStore* shortcuts);

    // The detail cut into lines at word boundaries, none wider than `width` unless a single
    // word is; every line holds at least one character.
    static QStringList wrap(const QString& text, const QFontMetrics& metrics, int width);

private:
    std::function<void()> m_openApp;
    MenuBarFocusReturn::StatusMenuChoice m_choice = MenuBarFocusReturn::StatusMenuChoice::nothing;
};

} // namespace pinora
