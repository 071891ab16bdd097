/*
 * Checks what widget cards show, using records built by clip(). Expected texts come from the same
 * string table and from CardDisplay, so they follow the table's wording. The last test swaps the
 * table for the whole process and has to put it back.
 */
#include "ExtensionClipDisplay.h"
#include "CardDisplay.h"
#include "ClipTypeDisplay.h"
#include "ExtensionClip.h"
#include "L10n.h"

#include <gtest/gtest.h>

namespace pinora {
namespace {

// Gives each record a new id and defaults to no identifier and content that has arrived, so a test
// names only what it is about.
ExtensionClip clip(const QString& title, const QString& preview, ClipType type,
                   const QString& uti = {}, bool awaiting = false)
{
    return ExtensionClip(QUuid::createUuid(), title, preview, type, uti, awaiting);
}

TEST(ExtensionClipDisplay, ColourCardsWithAndWithoutACode)
{
    const ExtensionClip red = clip(QString(), QStringLiteral("#FF0000"), ClipType::color);
    EXPECT_EQ(ExtensionClipDisplay::swatchColor(red), QColor(255, 0, 0));
    EXPECT_EQ(ExtensionClipDisplay::tint(red), QColor(255, 0, 0));
    EXPECT_TRUE(ExtensionClipDisplay::hasLeadingArt(red));

    // A colour card whose text is no code has no swatch: it takes the type's tint and loses its
    // art.
    const ExtensionClip named = clip(QString(), QStringLiteral("crimson"), ClipType::color);
    EXPECT_FALSE(ExtensionClipDisplay::swatchColor(named));
    EXPECT_EQ(ExtensionClipDisplay::tint(named), ClipTypeDisplay::tint(ClipType::color));
    EXPECT_FALSE(ExtensionClipDisplay::hasLeadingArt(named));

    // A text card that happens to hold a colour code is no swatch.
    const ExtensionClip text = clip(QString(), QStringLiteral("#FF0000"), ClipType::text);
    EXPECT_FALSE(ExtensionClipDisplay::swatchColor(text));
    EXPECT_FALSE(ExtensionClipDisplay::hasLeadingArt(text));
    EXPECT_TRUE(ExtensionClipDisplay::hasLeadingArt(clip({}, {}, ClipType::image)));
    EXPECT_TRUE(ExtensionClipDisplay::showsImage(clip({}, {}, ClipType::image)));
}

TEST(ExtensionClipDisplay, TitleLinesAndAccessibility)
{
    // With neither title nor preview the label fills the title, which may then take two lines.
    const ExtensionClip bare = clip(QString(), QString(), ClipType::text);
    EXPECT_EQ(ExtensionClipDisplay::displayTitle(bare), ClipTypeDisplay::label(ClipType::text));
    EXPECT_EQ(ExtensionClipDisplay::titleLineLimit(bare), 2);
    EXPECT_EQ(ExtensionClipDisplay::accessibilityValue(bare), QString());

    const ExtensionClip untitled = clip(QString(), QStringLiteral("hello"), ClipType::text);
    EXPECT_EQ(ExtensionClipDisplay::displayTitle(untitled), QStringLiteral("hello"));
    EXPECT_EQ(ExtensionClipDisplay::titleLineLimit(untitled), 1);
    // The title line already shows the preview, so reading it out again would repeat it.
    EXPECT_EQ(ExtensionClipDisplay::accessibilityValue(untitled), QString());

    const ExtensionClip titled =
        clip(QStringLiteral("Greeting"), QStringLiteral("hello"), ClipType::text);
    EXPECT_EQ(ExtensionClipDisplay::displayTitle(titled), QStringLiteral("Greeting"));
    EXPECT_EQ(ExtensionClipDisplay::accessibilityValue(titled), QStringLiteral("hello"));

    const ExtensionClip awaiting =
        clip(QStringLiteral("Pic"), QString(), ClipType::image, {}, true);
    // The record's own preview is empty here; the waiting text takes its place although the card
    // has a title.
    EXPECT_EQ(ExtensionClipDisplay::preview(awaiting), CardDisplay::awaitingContentText());
}

TEST(ExtensionClipDisplay, OtherCardsShowAtMost120CharactersOfTheFormatName)
{
    const ExtensionClip pdf =
        clip(QString(), QString(), ClipType::other, QStringLiteral("com.adobe.pdf"));
    // left() counts UTF-16 units, which matches the cut by characters as long as the description
    // is plain text or shorter than 120.
    EXPECT_EQ(ExtensionClipDisplay::preview(pdf),
              CardDisplay::formatName(pdf.canonicalUTI).left(120));
    // The table's text may be long in some language: it is cut by characters.
    l10n::setTable({{QStringLiteral("clipType.other.foreign"), QString(300, QLatin1Char('z'))}});
    const ExtensionClip foreign =
        clip(QString(), QString(), ClipType::other, QStringLiteral("com.example.unknown"));
    // The text of 300 letters is cut to 120. EXPECT lets the test go on after a failure, so the
    // table below is still restored.
    EXPECT_EQ(ExtensionClipDisplay::preview(foreign).size(), 120);
    l10n::setTable(*l10n::readTable(l10n::defaultTablePath()));
}

} // namespace
} // namespace pinora
