#include "SymbolIcon.h"
#include "SymbolTable.h"

#include <QFile>
#include <QSvgRenderer>

#include <cstdlib>

#include <gtest/gtest.h>

namespace pinora {
namespace {

// How many pixels of `image` are drawn at all, and whether each of them has `color`.
struct Coverage {
    int drawn = 0;
    bool allInColor = true;
};

Coverage coverage(const QImage& image, const QColor& color)
{
    Coverage seen;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++seen.drawn;
            // Antialiased edges round a little on the way out of premultiplied alpha.
            if (std::abs(pixel.red() - color.red()) > 3 ||
                std::abs(pixel.green() - color.green()) > 3 ||
                std::abs(pixel.blue() - color.blue()) > 3)
                seen.allInColor = false;
        }
    }
    return seen;
}

// Every symbol ships with the program: on a desktop without an icon theme (a bare window
// manager) each still draws, in the colour the view asks for.
TEST(SymbolTable, EverySymbolIsABundledDrawingThatDrawsInTheAskedColour)
{
    const QStringList names = SymbolTable::names();
    ASSERT_GE(names.size(), 50);
    const QColor tint(0x2A, 0x7F, 0xD4);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto icon = SymbolTable::icon(name);
        ASSERT_TRUE(icon);
        ASSERT_TRUE(icon->svgPath.startsWith(QStringLiteral(":/"))) << icon->svgPath.toStdString();
        EXPECT_TRUE(QFile::exists(icon->svgPath));
        EXPECT_TRUE(QSvgRenderer(icon->svgPath).isValid());
        const Coverage seen = coverage(SymbolIcon::picture(name, QSize(32, 32), tint), tint);
        // A glyph, not a blot: some of the square and never most of it.
        EXPECT_GT(seen.drawn, 32 * 32 / 20);
        EXPECT_LT(seen.drawn, 32 * 32 * 3 / 4);
        EXPECT_TRUE(seen.allInColor);
    }
}

// The names the views and their models ask for, each known to the table; an unknown name
// draws nothing.
TEST(SymbolTable, TheViewsSymbolsAreKnownAndUnknownOnesDrawNothing)
{
    const char* asked[] = {
        // Settings: the sidebar, the toolbar's button, the rows and the keycaps.
        "gearshape", "person.crop.circle", "person.crop.circle.fill", "keyboard", "command",
        "info.circle", "info.circle.fill", "questionmark.circle", "envelope", "lock.fill",
        "wrench.and.screwdriver", "accessibility", "eye.slash", "arrow.down.doc",
        "menubar.rectangle", "tray", "wifi", "chevron.down", "plus.circle.fill",
        // Guides and onboarding.
        "sparkle", "hand.tap", "circle.dashed",
        // The folder menus and the toolbar.
        "folder", "folder.fill", "clock", "photo.stack", "folder.badge.gearshape", "PasteIcon"};
    for (const char* name : asked)
        EXPECT_TRUE(SymbolTable::icon(QLatin1String(name))) << name;
    EXPECT_FALSE(SymbolTable::icon(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(SymbolIcon::picture(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::black)
                    .isNull());
}

} // namespace
} // namespace pinora
