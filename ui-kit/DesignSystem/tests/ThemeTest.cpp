/*
 * Checks the path from desktop settings to the colours and fonts that views read. The BrandColors
 * tests pin the fixed and per-appearance colours, and the DesktopAppearance test feeds in raw
 * portal settings and looks at both the stored state and the returned "changed" flag. The Theme
 * tests drive a Theme through a MemoryAppearanceSource, whose set call takes dark preference,
 * reduced motion and text scale in that order, and count the signals that follow.
 */
#include "Theme.h"
#include "BrandColors.h"
#include "MemoryAppearanceSource.h"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {
namespace {

TEST(BrandColors, FromHexIgnoresTheTopByte)
{
    EXPECT_EQ(BrandColors::fromHex(0xFF000000), QColor(Qt::black));
    // The top byte must not turn into alpha: 0x12 is dropped and the result equals opaque white.
    EXPECT_EQ(BrandColors::fromHex(0x12FFFFFF), QColor(Qt::white));
    // 0x2A is 42, 0xCC is 204 and 0xFF is 255; with no top byte given the colour is still opaque.
    EXPECT_EQ(BrandColors::fromHex(0x2ACCFF), QColor(42, 204, 255));
}

TEST(BrandColors, DynamicColoursPerAppearance)
{
    struct Case {
        const char* name;
        DynamicColor colour;
        quint32 light;
        quint32 dark;
    };
    const Case cases[] = {
        {"catInk", BrandColors::catInk(), 0x0090C4, 0x2ACCFF},
        {"stickerPaper", BrandColors::stickerPaper(), 0xFFFFFF, 0x172A36},
        {"boardTop", BrandColors::boardTop(), 0x12B7E6, 0x06485F},
        {"boardBottom", BrandColors::boardBottom(), 0x05405C, 0x02161F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.resolved(false), BrandColors::fromHex(c.light)) << c.name;
        EXPECT_EQ(c.colour.resolved(true), BrandColors::fromHex(c.dark)) << c.name;
    }
    EXPECT_EQ(BrandColors::catFur(), BrandColors::fromHex(0x2ACCFF));
    EXPECT_EQ(BrandColors::onCatFur(), BrandColors::fromHex(0x05364B));
}

TEST(BrandColors, KeycapFaceAndShadow)
{
    EXPECT_EQ(BrandColors::keycap(false), QColor(Qt::white));
    // Compared with a tolerance because QColor keeps its components as integers, so a fraction
    // does not come back exactly.
    EXPECT_NEAR(BrandColors::keycap(true).redF(), 0.27, 0.005);
    EXPECT_NEAR(BrandColors::keycapShadow(false).alphaF(), 0.18, 0.005);
    EXPECT_NEAR(BrandColors::keycapShadow(true).alphaF(), 0.4, 0.005);
    // rgb() reports an opaque top byte whatever the alpha is, so the mask leaves just the colour,
    // which must be black.
    EXPECT_EQ(BrandColors::keycapShadow(false).rgb() & 0xFFFFFF, 0u);
}

TEST(DesktopAppearance, PortalSettingsFoldIn)
{
    DesktopAppearance appearance;
    const QString scheme = QStringLiteral("org.freedesktop.appearance");
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");

    // In the portal's color-scheme setting 1 means prefer dark, 2 prefer light and 0 no
    // preference.
    EXPECT_TRUE(appearance.apply(scheme, QStringLiteral("color-scheme"), 1u));
    EXPECT_EQ(appearance.prefersDark, true);
    // Older portals wrap the value in a second variant.
    EXPECT_TRUE(appearance.apply(
        scheme, QStringLiteral("color-scheme"),
        QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(2u)))))));
    EXPECT_EQ(appearance.prefersDark, false);
    // Going from 2 to 0 counts as a change, so "no preference" is kept apart from "light";
    // repeating the 0 below does not count.
    EXPECT_TRUE(appearance.apply(scheme, QStringLiteral("color-scheme"), 0u));
    EXPECT_FALSE(appearance.prefersDark);
    EXPECT_FALSE(appearance.apply(scheme, QStringLiteral("color-scheme"), 0u));

    // The sense is inverted: animations switched off means reduced motion switched on.
    EXPECT_TRUE(appearance.apply(gnome, QStringLiteral("enable-animations"), false));
    EXPECT_TRUE(appearance.reduceMotion);
    EXPECT_TRUE(appearance.apply(gnome, QStringLiteral("text-scaling-factor"), 1.25));
    EXPECT_DOUBLE_EQ(appearance.textScale, 1.25);

    // Values of another kind, absurd scales and unknown keys change nothing.
    EXPECT_FALSE(
        appearance.apply(gnome, QStringLiteral("enable-animations"), QStringLiteral("no")));
    EXPECT_FALSE(appearance.apply(gnome, QStringLiteral("text-scaling-factor"), 40.0));
    EXPECT_FALSE(appearance.apply(gnome, QStringLiteral("text-scaling-factor"), qQNaN()));
    EXPECT_FALSE(appearance.apply(gnome, QStringLiteral("cursor-size"), 48));
    // Still the values accepted earlier, so a refused setting does not fall back to a default.
    EXPECT_TRUE(appearance.reduceMotion);
    EXPECT_DOUBLE_EQ(appearance.textScale, 1.25);
}

TEST(Theme, FollowsItsSourceAndNotifiesOnlyRealChanges)
{
    MemoryAppearanceSource source({true, false, 1.0});
    Theme theme(&source);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.catInk(), BrandColors::fromHex(0x2ACCFF));
    EXPECT_EQ(theme.stickerPaper(), BrandColors::fromHex(0x172A36));
    EXPECT_EQ(theme.catFur(), BrandColors::fromHex(0x2ACCFF));

    // The spies start after the theme has taken its first values, so they count just the changes
    // made below.
    QSignalSpy appearanceSpy(&theme, &Theme::appearanceChanged);
    QSignalSpy motionSpy(&theme, &Theme::reduceMotionChanged);
    QSignalSpy fontSpy(&theme, &Theme::fontsChanged);
    // One set call changes two of the three values, and each of those signals once while the
    // unchanged scale stays silent.
    source.set({false, true, 1.0});
    EXPECT_FALSE(theme.dark());
    EXPECT_TRUE(theme.reduceMotion());
    EXPECT_EQ(theme.catInk(), BrandColors::fromHex(0x0090C4));
    EXPECT_EQ(theme.stickerPaper(), QColor(Qt::white));
    EXPECT_EQ(appearanceSpy.count(), 1);
    EXPECT_EQ(motionSpy.count(), 1);
    EXPECT_EQ(fontSpy.count(), 0);

    // Read while the scale is still 1.0, so the size after the next set can be compared as a plain
    // factor of 1.5.
    const double body = theme.bodyFont().pointSizeF();
    source.set({false, true, 1.5});
    EXPECT_EQ(fontSpy.count(), 1);
    // Still the one from the earlier change: a new scale alone does not announce a new appearance.
    EXPECT_EQ(appearanceSpy.count(), 1);
    EXPECT_NEAR(theme.bodyFont().pointSizeF(), body * 1.5, 0.01);
    EXPECT_GT(theme.largeTitleFont().pointSizeF(), theme.title2Font().pointSizeF());
    EXPECT_GT(theme.bodyFont().pointSizeF(), theme.subheadlineFont().pointSizeF());
}

TEST(Theme, WithoutAStatedSchemeThePaletteDecides)
{
    MemoryAppearanceSource source;
    Theme theme(&source);
    // Lightness runs from 0 to 255, so the window colour counts as dark in the lower half.
    const bool paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    EXPECT_EQ(theme.dark(), paletteDark);
    // The system colours follow the resolved appearance even when the palette disagrees.
    source.set({!paletteDark, false, 1.0});
    // The source now states the opposite of the palette, so colours taken straight from the
    // palette would fail here.
    EXPECT_EQ(theme.windowBackground().lightness() < 128, !paletteDark);
    EXPECT_EQ(theme.textBackground().lightness() < 128, !paletteDark);
}

} // namespace
} // namespace pinora
