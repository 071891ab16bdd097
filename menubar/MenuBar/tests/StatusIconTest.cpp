#include "MenuBarController.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Opaque pixels in the lower left quarter, away from the update dot.
int drawnAwayFromTheDot(const QIcon& icon)
{
    const QImage image = icon.pixmap(64, 64).toImage();
    int drawn = 0;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 2; ++x)
            drawn += qAlpha(image.pixel(x, y)) > 128;
    }
    return drawn;
}

} // namespace

// A bare window manager has no icon theme: the tray still shows a picture, with and
// without the dot of a waiting update.
TEST(StatusIcon, ShowsAPictureOnADesktopWithoutAnIconTheme)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const QString fallbackName = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
    QIcon::setFallbackThemeName(QString());
    for (const bool updateWaiting : {false, true}) {
        const QIcon icon = MenuBarController::statusIcon(updateWaiting);
        EXPECT_FALSE(icon.isNull()) << updateWaiting;
        EXPECT_GT(drawnAwayFromTheDot(icon), 0) << updateWaiting;
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    QIcon::setFallbackThemeName(fallbackName);
}
