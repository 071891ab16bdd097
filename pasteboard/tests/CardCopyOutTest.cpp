/*
 * Checks what is written to the pasteboard when cards are copied out. ClipboardService first plans
 * a card's representations from its content, its stored forms and generated ones, and the early
 * tests compare those plans directly, including type and order. The later tests let copy,
 * copyCards and copyPlainText write to an in-memory board and read the items back. Both sides are
 * flattened to pairs of type and bytes, so a plan and a written item can be compared in the same
 * way.
 */
#include "CardCopyOut.h"

#include "support/CaptureFixtures.h"

#include "ClipCard.h"
#include "ColorArchive.h"
#include "MemoryPasteboard.h"
#include "PasteboardTypes.h"
#include "TestSupport.h"
#include "UniformType.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString plain = TypeId::utf8PlainText;

// An empty canonicalUTI stands for a card with no recorded type, which leaves the choice of type
// to the service.
std::shared_ptr<ClipCard> card(ClipType type, const QString& content,
                               const QString& canonicalUTI = {},
                               const QList<ClipRepresentation>& stored = {})
{
    auto made = ClipCard::make(QString(), content, type, nullptr);
    made->setCanonicalUTI(canonicalUTI);
    made->setRepresentations(stored);
    return made;
}

// MIME type and identifier are given separately so that tests can leave the identifier empty or
// make the two disagree.
ClipRepresentation rep(const QString& mime, const QString& uti, const QByteArray& data)
{
    return ClipRepresentation{mime, uti, data, false};
}

// (type identifier, bytes) of each representation, in order.
using Written = QList<std::pair<QString, QByteArray>>;

// Drops the MIME type and the platform flag but keeps the order, which is part of what the tests
// expect.
Written written(const QList<ClipRepresentation>& representations)
{
    Written pairs;
    for (const auto& representation : representations)
        pairs.append({representation.uti, representation.data});
    return pairs;
}

// A type that is listed without data shows up as empty bytes, so it appears as a mismatch in the
// comparison instead of being passed over.
Written written(const PasteboardItem& item)
{
    Written pairs;
    for (const QString& type : item.types())
        pairs.append({type, item.data(type).value_or(QByteArray())});
    return pairs;
}

const QByteArray colorJSON = R"({"space":"srgb","r":1,"g":0,"b":0,"a":1})";

// The card's content goes first, followed by stored and generated forms. A stored plain text takes
// the place of the generated one, even when only its MIME type names it. Colour JSON is held back,
// and empty data, a MIME type used as an identifier and a foreign colour archive are dropped.
// UTF-16 text is written as UTF-8 under the plain text type, so "é" becomes the bytes C3 A9.
TEST(CardCopyOut, PlansEachCardTypeFromItsContentStoredAndGeneratedRepresentations)
{
    const QString html = "<p>Hi &amp; bye</p>";
    // Rich text without a recorded type gets this charset declaration in front of it; HTML
    // captured under its own type is written unchanged.
    const QByteArray declared = "<meta charset=\"utf-8\">" + html.toUtf8();
    // Compared byte for byte with the archive generated from #FF0000, so both have to come from
    // the same encoder.
    const QByteArray redArchive = ColorArchive::encode(Qt::red);
    struct Case {
        const char* name;
        std::shared_ptr<ClipCard> card;
        Written expected;
    };
    const Case cases[] = {
        {"text without a type", card(ClipType::text, "hello"), {{plain, "hello"}}},
        {"text with a stored copy of its type",
         card(ClipType::text, "hello", plain, {rep("text/plain", plain, "stored")}),
         {{plain, "hello"}, {plain, "stored"}}},
        {"UTF-16 text goes out as UTF-8",
         card(ClipType::text, "héllo", TypeId::utf16PlainText),
         {{plain, "h\xc3\xa9llo"}}},
        {"rich text captured as HTML",
         card(ClipType::richText, html, TypeId::html),
         {{TypeId::html, html.toUtf8()}, {plain, "Hi & bye"}}},
        {"rich text without a type",
         card(ClipType::richText, html),
         {{TypeId::html, declared}, {plain, "Hi & bye"}}},
        {"rich text with stored plain text first",
         card(ClipType::richText, html, TypeId::html, {rep("text/plain", QString(), "own text")}),
         {{TypeId::html, html.toUtf8()}, {plain, "own text"}}},
        {"link",
         card(ClipType::link, "https://example.com"),
         {{TypeId::url, "https://example.com"}, {plain, "https://example.com"}}},
        {"colour from the pasteboard, its JSON kept back",
         card(ClipType::color, "#FF0000", plain,
              {rep(PasteboardTypes::colorJSON, PasteboardTypes::colorJSON, colorJSON),
               rep(PasteboardTypes::colorJSON, QString(), colorJSON)}),
         {{plain, "#FF0000"}, {PasteboardTypes::cocoaColor, redArchive}}},
        {"colour whose content is no colour code",
         card(ClipType::color, "not a colour"),
         {{plain, "not a colour"}}},
        {"stored MIME-typed, empty and foreign colour representations are left out",
         card(ClipType::color, "#FF0000", QString(),
              {rep("text/plain", "text/plain", "mime as type"), rep("text/rtf", TypeId::rtf, ""),
               rep(PasteboardTypes::colorArchive, PasteboardTypes::cocoaColor, "bplist00 keyed")}),
         {{plain, "#FF0000"}, {PasteboardTypes::cocoaColor, redArchive}}},
        {"file card without bytes has nothing to offer",
         card(ClipType::other, QString(), QString()),
         {}},
    };
    for (const Case& c : cases) {
        // The missing second argument means that no image bytes are at hand; none of these cards
        // is an image.
        EXPECT_EQ(written(ClipboardService::representations(*c.card, std::nullopt)), c.expected)
            << c.name;
    }
}

// Eight digits are read with alpha last, so #2ACCFF80 has red 0x2A and alpha 0x80, which is 128.
// QColor's own parser takes alpha first and would swap the roles, giving alpha 0x2A and red 0xCC.
TEST(CardCopyOut, ColourCodesWithAlphaKeepIt)
{
    const auto representations =
        ClipboardService::representations(*card(ClipType::color, "#2ACCFF80"), std::nullopt);
    // The text comes first and the colour archive second, which is why the checks below use index
    // 1.
    ASSERT_EQ(representations.size(), 2);
    EXPECT_EQ(representations[1].mime, PasteboardTypes::colorArchive);
    const auto color = ColorArchive::decode(representations[1].data);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->alpha(), 128);
    EXPECT_EQ(color->red(), 0x2A);
}

// A recorded type wins, even when the bytes say otherwise: a card marked GIF stays GIF with JPEG
// bytes. Without one, an image follows its bytes and falls back to PNG when there are none. A file
// card goes by its MIME type, and an unknown one ends as generic data.
TEST(CardCopyOut, PrimaryTypeFollowsTheCardAndItsBytes)
{
    const QByteArray jpeg = pinora::testing::imageBytes("JPEG");
    auto file = card(ClipType::other, QString());
    file->setCanonicalMime("application/pdf");
    auto unknownFile = card(ClipType::other, QString());
    unknownFile->setCanonicalMime("application/x-no-such-type");
    struct Case {
        std::shared_ptr<ClipCard> card;
        ClipboardService::ImageBytes bytes;
        QString expected;
    };
    const Case cases[] = {
        {card(ClipType::image, QString()), jpeg, TypeId::jpeg},
        {card(ClipType::image, QString()), std::nullopt, TypeId::png},
        {card(ClipType::image, QString(), TypeId::gif), jpeg, TypeId::gif},
        {card(ClipType::text, "x", TypeId::utf16ExternalPlainText), jpeg,
         TypeId::utf16ExternalPlainText},
        {file, std::nullopt, "com.adobe.pdf"},
        {unknownFile, std::nullopt, TypeId::data},
        {card(ClipType::color, "#fff"), std::nullopt, plain},
        {card(ClipType::link, "https://a.b"), std::nullopt, TypeId::url},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipboardService::primaryUTI(*c.card, c.bytes), c.expected)
            << c.card->canonicalMime().toStdString();
    }
}

// The order is the card's own bytes, then stored forms, then a TIFF promise whose bytes are
// fetched through a call.
TEST(CardCopyOut, AnImageOffersItsBytesItsStoredFormsAndTiffOnDemand)
{
    const QByteArray jpeg = pinora::testing::imageBytes("JPEG");
    const QByteArray png = pinora::testing::pngBytes();
    const auto image =
        card(ClipType::image, QString(), QString(), {rep("image/png", TypeId::png, png)});
    const auto entries = ClipboardService::entries(*image, jpeg);
    // The TIFF entry exists only where the running Qt installation can write that format, so the
    // expected count depends on the machine.
    ASSERT_EQ(entries.size(), ClipboardService::canWriteTiff() ? 3 : 2);
    ASSERT_TRUE(entries[0].representation());
    EXPECT_EQ(entries[0].representation()->uti, TypeId::jpeg);
    EXPECT_EQ(entries[0].representation()->data, jpeg);
    EXPECT_EQ(entries[1].representation()->uti, TypeId::png);
    if (ClipboardService::canWriteTiff()) {
        ASSERT_TRUE(entries[2].promise());
        EXPECT_EQ(entries[2].promise()->uti, TypeId::tiff);
        // Asks the promise for its bytes and decodes them, which shows that it delivers a real
        // image and not just a type name.
        EXPECT_FALSE(QImage::fromData(entries[2].promise()->bytes()).isNull());
    }

    // A stored TIFF makes the promise needless. Its bytes here are no valid image, so the presence
    // of the type is enough to suppress it.
    const auto withTiff = card(ClipType::image, QString(), QString(),
                               {rep("image/tiff", TypeId::tiff, "tiff bytes")});
    for (const auto& entry : ClipboardService::entries(*withTiff, jpeg))
        EXPECT_FALSE(entry.promise());
}

// An image without bytes, or a card with a blob ID and empty content, cannot be copied. The
// refusal has to come before the board is touched, or the user would lose the previous clipboard
// contents for nothing.
TEST(CardCopyOut, CopyRefusesCardsWhoseContentIsNotAtHand)
{
    MemoryPasteboard board;
    auto awaiting = card(ClipType::text, QString());
    awaiting->setBlobID(QStringLiteral("blob"));
    EXPECT_FALSE(ClipboardService::copy(*card(ClipType::image, QString()), std::nullopt, board));
    EXPECT_FALSE(ClipboardService::copy(*awaiting, std::nullopt, board));
    EXPECT_FALSE(ClipboardService::copyCards({awaiting}, {}, board));
    EXPECT_FALSE(ClipboardService::copyCards({card(ClipType::image, QString())}, {}, board));
    // A count still at zero shows that none of the four refused calls wrote to the board or
    // cleared it.
    EXPECT_EQ(board.changeCount(), 0);

    EXPECT_TRUE(ClipboardService::copy(*card(ClipType::text, "hi"), std::nullopt, board));
    EXPECT_EQ(ClipboardService::changeCount(board), board.changeCount());
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_EQ(written(board.items()[0]), (Written{{plain, "hi"}}));
}

// Text-like cards are joined in card order into one item with HTML and plain text, and the image
// follows as an item of its own. The card still waiting for its content is left out without
// failing the copy.
TEST(CardCopyOut, SeveralCardsShareOneTextItemBesideTheirImages)
{
    MemoryPasteboard board;
    const QByteArray png = pinora::testing::pngBytes();
    const auto a = card(ClipType::text, "a < b");
    const auto b = card(ClipType::image, QString());
    const auto c = card(ClipType::link, "https://c.example");
    const auto d = card(ClipType::richText, "<style>.n{}</style><body><b class=n>D</b></body>");
    auto awaiting = card(ClipType::text, QString());
    awaiting->setBlobID(QStringLiteral("blob"));

    // Image bytes are looked up by card id, so an image without an entry in this map counts as not
    // at hand.
    ASSERT_TRUE(ClipboardService::copyCards({a, b, awaiting, c, d}, {{b->id(), png}}, board));
    ASSERT_EQ(board.items().size(), 2);
    const PasteboardItem& shared = board.items()[0];
    EXPECT_EQ(shared.types(), (QStringList{TypeId::html, plain}));
    EXPECT_EQ(shared.data(plain), QByteArray("a < b\nhttps://c.example\nD"));
    // Plain text is escaped and wrapped in paragraphs. The rich card's class n is renamed to c3-n
    // in both its style rule and its element, so the rule still matches but cannot reach the
    // markup of another card.
    EXPECT_EQ(QString::fromUtf8(*shared.data(TypeId::html)),
              "<!DOCTYPE html><meta charset=\"utf-8\">\n<html><head>\n<style>.c3-n{}</style>\n"
              "</head><body>\n<p>a &lt; b</p>\n<p>https://c.example</p>\n<b class=c3-n>D</b>\n"
              "</body></html>");
    EXPECT_EQ(board.items()[1].data(TypeId::png), png);

    // An image whose bytes are not at hand is left out rather than written as text.
    ASSERT_TRUE(ClipboardService::copyCards(
        {card(ClipType::text, "one"), card(ClipType::image, "not png"),
         card(ClipType::color, "#fff")},
        {}, board));
    // The image's content is "not png", so its absence from the text below shows that the content
    // was not used as a substitute.
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_EQ(written(board.items()[0]), (Written{{plain, "one\n#fff"}}));

    // One text-like card keeps its own representations.
    ASSERT_TRUE(ClipboardService::copyCards({c}, {}, board));
    // In the shared item above the same link was reduced to text; copied alone, it keeps its URL
    // type.
    EXPECT_EQ(board.items()[0].types(), (QStringList{TypeId::url, plain}));
}

// A value is returned only where plain text differs from an ordinary copy of the card, so a text
// card gives none. Neither does an image, rich text with nothing visible in it, or a link whose
// content has not arrived. Paragraphs are separated by a line break.
TEST(CardCopyOut, PlainTextOfEachCardType)
{
    auto awaiting = card(ClipType::link, QString());
    awaiting->setBlobID(QStringLiteral("blob"));
    struct Case {
        std::shared_ptr<ClipCard> card;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {card(ClipType::link, "https://a.b"), "https://a.b"},
        {card(ClipType::color, "#ABCDEF"), "#ABCDEF"},
        {card(ClipType::richText, "<p>x</p><p>y</p>"), "x\ny"},
        {card(ClipType::richText, "<style>p{}</style><br>"), std::nullopt},
        {card(ClipType::text, "plain"), std::nullopt},
        {card(ClipType::image, QString()), std::nullopt},
        {awaiting, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardService::plainText(*c.card), c.expected)
            << c.card->content().toStdString();

    MemoryPasteboard board;
    // The text is written as UTF-8 under the plain type alone, with no other representation beside
    // it.
    ASSERT_TRUE(ClipboardService::copyPlainText("é", board));
    EXPECT_EQ(written(board.items()[0]), (Written{{plain, "\xc3\xa9"}}));
}

} // namespace
