/*
 * Checks the display rules of cards, card types and folders against the string table in use.
 * Expected texts are mostly looked up by key through t(), so the tests hold for whatever wording
 * the table has. Most card cases build a CardText by hand, which needs no stored card; one test
 * goes through ClipCard to check the copying of fields.
 */
#include "CardDisplay.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "FolderDisplay.h"
#include "L10n.h"

#include <gtest/gtest.h>

namespace pinora {
namespace {

QString t(const char* key)
{
    return l10n::text(QLatin1String(key));
}

// The separator that bodyLine puts between the format name and the identifier.
const QString middleDot = QStringLiteral(" \u00B7 ");

// Repeats the style table by hand, so a changed key, icon or colour has to be changed here as
// well.
TEST(ClipTypeDisplay, TableOfTypes)
{
    struct Row {
        ClipType type;
        const char* label;
        const char* icon;
        QRgb tint;
        const char* loading;
    };
    const Row rows[] = {
        {ClipType::text, "clipType.text", "text.alignleft", 0xFF007AFF, "toast.textDownloading"},
        {ClipType::link, "clipType.link", "link", 0xFF5856D6, "toast.textDownloading"},
        {ClipType::richText, "clipType.richText", "doc.richtext", 0xFFAF52DE,
         "toast.textDownloading"},
        {ClipType::image, "clipType.image", "photo", 0xFFFF9500, "toast.imageLoading"},
        {ClipType::color, "clipType.color", "paintpalette", 0xFFFF2D55, "toast.textDownloading"},
        {ClipType::other, "clipType.other", "square.dashed", 0xFF8E8E93, "toast.contentLoading"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ClipTypeDisplay::labelKey(row.type), QLatin1String(row.label));
        EXPECT_EQ(ClipTypeDisplay::label(row.type), t(row.label));
        EXPECT_EQ(ClipTypeDisplay::iconName(row.type), QLatin1String(row.icon));
        // rgba() includes the alpha byte, so this also fails if a tint stops being opaque.
        EXPECT_EQ(ClipTypeDisplay::tint(row.type).rgba(), row.tint);
        EXPECT_EQ(ClipTypeDisplay::loadingMessageKey(row.type), QLatin1String(row.loading));
    }
}

TEST(ClipTypeDisplay, EveryTextTheRulesUseIsInTheStringTable)
{
    const char* keys[] = {
        "clip.contentDownloading", "clipType.other.foreign", "clipType.text",
        "clipType.link",           "clipType.richText",      "clipType.image",
        "clipType.color",          "clipType.other",         "toast.imageLoading",
        "toast.contentLoading",    "toast.textDownloading",  "smartFolder.recents",
        "smartFolder.images"};
    // A lookup that gives back the key itself counts as a missing entry.
    for (const char* key : keys)
        EXPECT_NE(t(key), QLatin1String(key)) << key;
}

TEST(ClipTypeDisplay, ColourCodesBecomeColours)
{
    EXPECT_EQ(ClipTypeDisplay::color(u"#FF0000"), QColor(255, 0, 0));
    // Spaces around the code and a missing # are accepted. The fourth digit is the alpha, doubled
    // from 8 to 0x88, which is 136.
    EXPECT_EQ(ClipTypeDisplay::color(u"  0f08 ")->alpha(), 136);
    // Names of colours are not codes, even those QColor itself knows.
    EXPECT_FALSE(ClipTypeDisplay::color(u"red"));
}

TEST(CardDisplay, OtherCardWithKnownTypeAndTitle)
{
    const CardText card{QStringLiteral("Invoice"), QString(), ClipType::other,
                        QStringLiteral("com.adobe.pdf"), false};
    const QString description = CardDisplay::formatName(QStringLiteral("com.adobe.pdf"));
    // Needs a MIME database on the machine that describes PDF. Without this check the comparisons
    // below would also pass if both sides were the foreign text.
    EXPECT_NE(description, t("clipType.other.foreign"));
    EXPECT_EQ(CardDisplay::formatName(card), description);
    EXPECT_EQ(CardDisplay::heading(card), QStringLiteral("Invoice"));
    EXPECT_EQ(CardDisplay::preview(card), QStringLiteral("com.adobe.pdf"));
    // The title is not repeated here: the body line holds the format name, the separator and the
    // identifier.
    EXPECT_EQ(CardDisplay::bodyLine(card),
              description + middleDot + QStringLiteral("com.adobe.pdf"));
}

TEST(CardDisplay, OtherCardWithoutTitle)
{
    CardText card{QString(), QString(), ClipType::other, QStringLiteral("com.adobe.pdf"), false};
    // Both sides are optionals, so this would also hold if both were empty; the next line reads
    // the value and so needs one.
    EXPECT_EQ(CardDisplay::heading(card), CardDisplay::formatName(card));
    EXPECT_EQ(CardDisplay::displayTitle(card), *CardDisplay::formatName(card));
    // An identifier that no type declares leads to the foreign text, which then serves as the
    // heading.
    card.canonicalUTI = QStringLiteral("com.example.never-declared");
    EXPECT_EQ(CardDisplay::heading(card), t("clipType.other.foreign"));
    // With no identifier to show, the preview of a card of type other falls back to the type's
    // label.
    card.canonicalUTI.clear();
    EXPECT_EQ(CardDisplay::preview(card), t("clipType.other"));
}

TEST(CardDisplay, TitlesPreviewsAndBodyLines)
{
    struct Case {
        const char* name;
        CardText card;
        QString displayTitle;
        QString bodyLine;
    };
    // Each case gives the fields in the order title, content, type, identifier, awaiting. The
    // first shows that blank lines and spaces at the start are dropped while a line break inside
    // the text stays. The titled card with no content expects an empty body line, where the
    // untitled image expects its label in both places.
    const Case cases[] = {
        {"untitled text starting with blank lines",
         {QString(), QStringLiteral("\n\n  Hello there\nsecond"), ClipType::text, {}, false},
         QStringLiteral("Hello there\nsecond"),
         QStringLiteral("Hello there\nsecond")},
        {"untitled empty image",
         {QString(), QString(), ClipType::image, {}, false},
         t("clipType.image"),
         t("clipType.image")},
        {"image awaiting content",
         {QString(), QString(), ClipType::image, {}, true},
         t("clip.contentDownloading"),
         t("clip.contentDownloading")},
        {"titled card with empty preview",
         {QStringLiteral("Note"), QString(), ClipType::text, {}, false},
         QStringLiteral("Note"),
         QString()},
        {"title of spaces is a title",
         {QStringLiteral("   "), QStringLiteral("x"), ClipType::text, {}, false},
         QStringLiteral("   "),
         QStringLiteral("x")},
        {"rich text reads as plain text",
         {QString(), QStringLiteral("<p><b>Bold</b> move</p>"), ClipType::richText, {}, false},
         QStringLiteral("Bold move"),
         QStringLiteral("Bold move")},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure, since the line number is the same for every case.
        EXPECT_EQ(CardDisplay::displayTitle(c.card), c.displayTitle) << c.name;
        EXPECT_EQ(CardDisplay::bodyLine(c.card), c.bodyLine) << c.name;
    }
}

TEST(CardDisplay, PreviewIsBoundedInCharactersAndBytes)
{
    const CardText longText{QString(), QString(5000, QLatin1Char('a')), ClipType::text, {}, false};
    // 1000 letters take 1000 bytes, under the limit of 2048, so the character limit decides.
    EXPECT_EQ(CardDisplay::preview(longText).size(), 1000);
    // Four bytes a character: the byte bound is the tighter one.
    const CardText wide{
        QString(), QStringLiteral("\U0001F600").repeated(1000), ClipType::text, {}, false};
    // 2048 bytes hold exactly 512 of these characters; 1000 of them would take 4000 bytes.
    EXPECT_EQ(CardDisplay::preview(wide).toUtf8().size(), 2048);
}

TEST(CardDisplay, ReadsTheFieldsOfAStoredCard)
{
    const auto card =
        ClipCard::make(QStringLiteral("T"), QStringLiteral("body"), ClipType::link, nullptr);
    // The card is of type link because CardText starts as other: a type that was not copied would
    // show.
    const CardText text = CardText::of(*card);
    EXPECT_EQ(text.title, QStringLiteral("T"));
    EXPECT_EQ(text.content, QStringLiteral("body"));
    EXPECT_EQ(text.type, ClipType::link);
    EXPECT_FALSE(text.isAwaitingContent);
}

TEST(FolderDisplay, SmartFoldersAreNamedByTheTable)
{
    // The id alone makes this a smart folder, so the stored name must lose to the table's.
    EXPECT_EQ(FolderDisplay::name(
                  FolderSummary(smartFolderId(SmartFolder::recents), QStringLiteral("Whatever"))),
              t("smartFolder.recents"));
    EXPECT_EQ(FolderDisplay::name(FolderSummary(SmartFolder::images)), t("smartFolder.images"));
    // A fresh random id matches no smart folder, so the stored name is shown as it is.
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(FolderDisplay::name(FolderSummary(id, QStringLiteral("Work"))),
              QStringLiteral("Work"));
    EXPECT_EQ(FolderDisplay::smartFolderIconName(SmartFolder::recents), QStringLiteral("clock"));
    EXPECT_EQ(FolderDisplay::smartFolderIconName(SmartFolder::images),
              QStringLiteral("photo.stack"));
    EXPECT_EQ(FolderDisplay::folderIconName(), QStringLiteral("folder.fill"));
}

} // namespace
} // namespace pinora
