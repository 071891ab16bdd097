#pragma once

#include "PinoraE2e.h"

#include <QStringList>

namespace pinora::e2e {

// A first start shows the welcome; Return leads to the home screen, which seeds the
// starter folders. The window's id, or empty when the home screen did not come.
inline QString startHome(Session& user, Session::Program& app)
{
    const QString window = user.waitForWindow();
    if (window.isEmpty())
        return {};
    user.typeKeys(window, {"Return"});
    if (!app.waitForLog("starter folders seeded"))
        return {};
    return window;
}

// Opens the folder menu (its button sits in the middle of the toolbar, below the window's
// menu bar) and, once it is open, picks the row `downs` steps down; separators are passed
// over. False when the menu did not open.
inline bool chooseInFolderMenu(Session& user, Session::Program& app, const QString& window,
                               int downs)
{
    const QString opened = QStringLiteral("folder menu opened");
    const int openedBefore = app.count(opened);
    const QSize size = user.windowSize(window);
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(size.width() / 2), QStringLiteral("46"), QStringLiteral("click"),
                  QStringLiteral("1")});
    if (!Session::waitUntil([&] { return app.count(opened) > openedBefore; }, 15000))
        return false;
    QStringList keys;
    for (int i = 0; i < downs; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    user.typeKeys(window, keys);
    return true;
}

} // namespace pinora::e2e
