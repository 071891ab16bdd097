/*
 * Builds the tray icon's context menu from a derived sync line and records which entry was picked.
 * The sync title and its wrapped detail go in as disabled entries, followed by the panel, main
 * window and Quit entries. The first two call back into this object, which sets the choice read
 * later through choice(), while Quit goes straight to the application and leaves the choice as it
 * was. The object therefore has to outlive the menu's use for a pick to be recorded.
 */
#include "MenuBarStatusMenu.h"

#include "FolderMenuItem.h"
#include "L10n.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace pinora {

namespace {

// The state colours of the sync line's dot.
QIcon statusDot(const QString& imageName)
{
    // Grey stands for "status.none" and for any other name not matched below.
    QColor color(0x9A, 0x9A, 0x9A);
    if (imageName == QLatin1String("status.available"))
        color = QColor(0x34, 0xC7, 0x59);
    else if (imageName == QLatin1String("status.unavailable"))
        color = QColor(0xFF, 0x3B, 0x30);
    else if (imageName == QLatin1String("status.partiallyAvailable"))
        color = QColor(0xFF, 0xCC, 0x00);
    // The 16-pixel circle starts at 8, so it is centred in the 32-pixel square with a transparent
    // margin of 8 on each side.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(8, 8, 16, 16));
    // Painting has to end before the pixmap is handed to the icon, since a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    // The line's item is disabled, yet its state keeps its colour.
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

} // namespace

MenuBarStatusMenu::MenuBarStatusMenu(std::function<void()> openApp, QObject* parent)
    : QObject(parent), m_openApp(std::move(openApp))
{
}

void MenuBarStatusMenu::openPanelSelected()
{
    m_choice = MenuBarFocusReturn::StatusMenuChoice::panel;
}

void MenuBarStatusMenu::openAppSelected()
{
    // The choice is stored before the callback runs, so code reached from the callback already
    // reads ownWindow.
    m_choice = MenuBarFocusReturn::StatusMenuChoice::ownWindow;
    if (m_openApp)
        m_openApp();
}

// Fills lines greedily: a word joins the current line while the joined text still fits. If "aa bb"
// fits the width but "aa bb cc" does not, the result is "aa bb" and "cc". Runs of whitespace and
// line breaks count as one space, and blank text gives an empty list.
QStringList MenuBarStatusMenu::wrap(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The empty-line test lets a word wider than the limit stand on a line of its own instead
        // of pushing out an empty line first.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

std::unique_ptr<QMenu> MenuBarStatusMenu::makeMenu(const MenuBarSyncLine& line,
                                                   const ShortcutStore* shortcuts)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("menubar.statusMenu"));
    QAction* title = menu->addAction(statusDot(line.imageName()), escapedMenuText(line.title()));
    title->setEnabled(false);
    if (const std::optional<QString> detail = line.detail()) {
        // Measured with the menu's own font, so the cuts match the width the entries are drawn
        // with.
        const QFontMetrics metrics(menu->font());
        for (const QString& piece : wrap(*detail, metrics, detailWidth))
            menu->addAction(escapedMenuText(piece))->setEnabled(false);
    }
    menu->addSeparator();

    QAction* panel = menu->addAction(
        escapedMenuText(l10n::text(QStringLiteral("shortcuts.action.menuBarPanel"))), this,
        &MenuBarStatusMenu::openPanelSelected);
    panel->setObjectName(QStringLiteral("menubar.openPanel"));
    // Without a store, or when the global shortcut is unavailable, the entry stays usable but
    // shows no key.
    if (shortcuts && !shortcuts->isGlobalShortcutUnavailable()) {
        const ShortcutCombo combo = shortcuts->combo(ShortcutAction::menuBarPanel);
        // Shown only: the hot key itself is grabbed on the whole desktop.
        panel->setShortcut(ShortcutDisplay::menuShortcut(ShortcutAction::menuBarPanel, combo,
                                                         shortcuts->layoutKeyLabel(combo)));
        panel->setShortcutContext(Qt::WidgetShortcut);
    }
    QAction* open = menu->addAction(escapedMenuText(l10n::text(QStringLiteral("menubar.openApp"))),
                                    this, &MenuBarStatusMenu::openAppSelected);
    open->setObjectName(QStringLiteral("menubar.openApp"));
    menu->addSeparator();
    QAction* quit = menu->addAction(escapedMenuText(l10n::text(QStringLiteral("menubar.quit"))),
                                    qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WidgetShortcut);
    return menu;
}

} // namespace pinora
