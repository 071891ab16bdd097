/*
 * Checks how a card is presented in its cell: layout, leading art, padding, accessibility texts
 * and the link that copies it. The first test runs a table of cards through the display functions,
 * and the second compares a link with its exact text.
 */
#include "CardCellDisplay.h"

#include "ExtensionClip.h"
#include "L10n.h"

#include <gtest/gtest.h>

using namespace pinora;
using Layout = CardCellDisplay::Layout;
using Art = CardCellDisplay::LeadingArt;

namespace {

ExtensionClip clip(ClipType type, const QString& title, const QString& preview)
{
    return ExtensionClip(QUuid::createUuid(), title, preview, type, QString(), false);
}

} // namespace

// The table ties its columns together: cards with leading art have a padding of 8, those without
// have 12. A title becomes the label and the content moves to the value; without a title the
// content is the label and the value stays empty, so nothing is read out twice.
TEST(CardCellDisplay, ChoosesTheLayoutArtAndAccessibilityOfEachKindOfCard)
{
    const QString image = l10n::text(QStringLiteral("common.image"));
    struct Case {
        const char* name;
        ExtensionClip card;
        Layout layout;
        Art art;
        double padding;
        QString label;
        QString value;
    };
    const QList<Case> cases = {
        {"untitled image", clip(ClipType::image, {}, {}), Layout::imageTile, Art::image, 8, image, {}},
        {"titled image", clip(ClipType::image, QStringLiteral("Logo"), {}), Layout::standardRow,
         Art::image, 8, QStringLiteral("Logo"), image},
        {"parsable colour", clip(ClipType::color, {}, QStringLiteral("#2ACCFF")),
         Layout::standardRow, Art::swatch, 8, QStringLiteral("#2ACCFF"), {}},
        {"unparsable colour", clip(ClipType::color, QStringLiteral("Sky"), QStringLiteral("skyish")),
         Layout::standardRow, Art::none, 12, QStringLiteral("Sky"), QStringLiteral("skyish")},
        {"titled text", clip(ClipType::text, QStringLiteral("Address"), QStringLiteral("12 Lane")),
         Layout::standardRow, Art::none, 12, QStringLiteral("Address"), QStringLiteral("12 Lane")},
        {"untitled text", clip(ClipType::text, {}, QStringLiteral("12 Lane")), Layout::standardRow,
         Art::none, 12, QStringLiteral("12 Lane"), {}},
    };
    for (const Case& c : cases) {
        // Names the failing row, since the rows share the same expectations.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardCellDisplay::layout(c.card), c.layout);
        EXPECT_EQ(CardCellDisplay::leadingArt(c.card), c.art);
        EXPECT_EQ(CardCellDisplay::textLeadingPadding(c.card), c.padding);
        EXPECT_EQ(CardCellDisplay::accessibilityLabel(c.card), c.label);
        EXPECT_EQ(CardCellDisplay::accessibilityValue(c.card), c.value);
    }
}

TEST(CardCellDisplay, TheLinkCopiesTheCardInPinora)
{
    // The id is given in lower case with braces, so the expected link also pins down that it is
    // written in upper case without them.
    const ExtensionClip card(QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")),
                             QStringLiteral("t"), QString(), ClipType::text, QString(), false);
    EXPECT_EQ(CardCellDisplay::linkText(card),
              QStringLiteral("pinora://copy?id=6F9619FF-8B86-D011-B42D-00C04FC964FF"));
}
