// Draws the tray's status menu in light and dark for a look at it:
//   menubar_status_gallery <output dir>
#include "MemoryDefaultsSuite.h"
#include "MenuBarStatusMenu.h"
#include "ShortcutStore.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

using namespace pinora;

// Renders each sample sync state in a light and a dark palette, saves every menu as a PNG and
// prints its path. The samples go through the same derive() and makeMenu() calls that build a real
// menu, so the images follow changes there. Files land in the directory given as the first
// argument, or in the current one without it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QDir out(app.arguments().value(1, QStringLiteral(".")));
    MemoryDefaultsSuite defaults;
    ShortcutStore shortcuts(&defaults, nullptr);
    struct Shot {
        const char* name;
        MenuBarSyncLine::Inputs inputs;
    };
    // The values follow the field order of Inputs: syncing, signed in, issue, auto-sync, last
    // sync. Reordering those fields would change what the samples mean.
    const Shot shots[] = {
        {"status-signed-out", {false, false, std::nullopt, true, std::nullopt}},
        {"status-failed",
         {false, true,
          QStringLiteral("The server could not be reached. Pinora tries again on its own in a "
                         "few minutes, or when you choose Sync Now."),
          true, std::nullopt}},
    };
    for (const Shot& shot : shots) {
        for (const bool dark : {false, true}) {
            // Starting from the style's standard palette each time keeps the dark colours of one
            // pass out of the next light one.
            QPalette palette = QApplication::style()->standardPalette();
            if (dark) {
                palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
                palette.setColor(QPalette::WindowText, Qt::white);
                palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
                palette.setColor(QPalette::Text, Qt::white);
                // The sync title and detail are disabled entries, so they draw from this group. It
                // is set after the plain Text and WindowText calls, which write to all groups and
                // would overwrite the grey.
                palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
                palette.setColor(QPalette::Disabled, QPalette::WindowText,
                                 QColor(0x90, 0x90, 0x90));
                palette.setColor(QPalette::ButtonText, Qt::white);
            }
            QApplication::setPalette(palette);
            // Declared before the menu, so the menu is destroyed first and its entries never
            // outlive their receiver.
            MenuBarStatusMenu target([] {});
            auto menu = target.makeMenu(MenuBarSyncLine::derive(shot.inputs), &shortcuts);
            menu->popup(QPoint(0, 0));
            // Gives the popup a chance to handle its pending show and layout events before it is
            // captured.
            QApplication::processEvents();
            const QString path =
                out.filePath(QString::fromLatin1(shot.name) + (dark ? "-dark.png" : "-light.png"));
            menu->grab().save(path);
            menu->hide();
            std::printf("%s\n", qPrintable(path));
        }
    }
    return 0;
}
