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
// menu bar) and picks the row `downs` steps down; separators are passed over.
inline void chooseInFolderMenu(Session& user, const QString& window, int downs)
{
    const QSize size = user.windowSize(window);
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(size.width() / 2), QStringLiteral("46"), QStringLiteral("click"),
                  QStringLiteral("1")});
    Session::waitUntil([] { return false; }, 400);
    QStringList keys;
    for (int i = 0; i < downs; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    user.typeKeys(window, keys);
}

} // namespace pinora::e2e
