/*
 * Checks the rules that sort clipboard type identifiers into kinds, pick the best type of a kind,
 * and translate between type identifiers and MIME types. Further tests cover which representations
 * are small enough to store and in what order, and how file URLs and file items are recognised.
 * The functions under test take values and return values, so the tests need no fixture. Several
 * tests walk a table and print the input of a failing row, because the assertion line is the same
 * for each row.
 */
#include "PasteboardTypes.h"

#include "TestSupport.h"
#include "UniformType.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::PasteboardTypes;

namespace {

// The type identifier stays empty, since the storage tests that use this helper tell
// representations apart by MIME type and size.
ClipRepresentation rep(const QString& mime, qsizetype size, char fill = 'x')
{
    return ClipRepresentation{mime, {}, QByteArray(size, fill), false};
}

// The types overlap, so the narrow ones must win: a file URL is also a URL and HTML is also text,
// yet they come out as fileURL and richText. An identifier that is unknown, or known but in none
// of the other groups such as PDF, ends as other.
TEST(PasteboardTypesTest, ClassifiesTypesNarrowestFirst)
{
    const struct {
        QString uti;
        Kind kind;
    } cases[] = {
        {cocoaColor, Kind::color},
        {TypeId::uikitColor, Kind::color},
        {TypeId::rtfd, Kind::richText},
        {TypeId::webArchive, Kind::richText},
        {TypeId::fileUrl, Kind::fileURL},
        {TypeId::url, Kind::url},
        {TypeId::html, Kind::richText},
        {TypeId::rtf, Kind::richText},
        {TypeId::utf8PlainText, Kind::plainText},
        {QStringLiteral("public.comma-separated-values-text"), Kind::plainText},
        {TypeId::png, Kind::image},
        {tiff, Kind::image},
        {QStringLiteral("com.example.never-declared"), Kind::other},
        {QStringLiteral("com.adobe.pdf"), Kind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kind(c.uti), c.kind) << c.uti.toStdString();
}

TEST(PasteboardTypesTest, ItemKindIsTheSmallestOfItsTypes)
{
    // Kinds are ranked by raw value and the lowest one wins, whatever the order of the list: text
    // in front of PNG still gives image. An empty list gives other.
    EXPECT_EQ(primaryKind({}), Kind::other);
    EXPECT_EQ(primaryKind({TypeId::utf8PlainText, TypeId::png}), Kind::image);
    EXPECT_EQ(primaryKind({cocoaColor, TypeId::utf8PlainText}), Kind::color);
    EXPECT_EQ(primaryKind({TypeId::png, TypeId::fileUrl}), Kind::image);
    EXPECT_EQ(primaryKind({TypeId::utf8PlainText, TypeId::url}), Kind::url);
    // The highest raw value is 6, so 7 and -1 must give nullopt instead of being cast to a kind
    // that does not exist.
    EXPECT_EQ(kindFromRawValue(6), Kind::other);
    EXPECT_EQ(kindFromRawValue(7), std::nullopt);
    EXPECT_EQ(kindFromRawValue(-1), std::nullopt);
}

// The choice follows a fixed preference and not the position in the list: GIF wins although it
// stands last, after JPEG and PNG. If the list has no type of the requested kind, as with text and
// HTML when an image is wanted, the result is nullopt and not a type of another kind.
TEST(PasteboardTypesTest, PrefersTheBestTypeOfAKind)
{
    const struct {
        QStringList utis;
        Kind kind;
        std::optional<QString> best;
    } cases[] = {
        {{TypeId::jpeg, TypeId::png, TypeId::gif}, Kind::image, TypeId::gif},
        {{tiff, QStringLiteral("com.microsoft.bmp")},
         Kind::image,
         QStringLiteral("com.microsoft.bmp")},
        {{TypeId::heif, avif, TypeId::heic}, Kind::image, avif},
        {{TypeId::text, TypeId::plainText}, Kind::plainText, TypeId::plainText},
        {{TypeId::plainText, TypeId::utf8PlainText}, Kind::plainText, TypeId::utf8PlainText},
        {{TypeId::webArchive, TypeId::rtf}, Kind::richText, TypeId::rtf},
        {{TypeId::rtf, TypeId::html}, Kind::richText, TypeId::html},
        {{TypeId::uikitColor, cocoaColor}, Kind::color, cocoaColor},
        {{TypeId::utf8PlainText, TypeId::html}, Kind::image, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferredType(c.utis, c.kind), c.best) << c.utis.join(',').toStdString();
}

// An undeclared identifier falls back to the generic octet stream type, so the caller gets a MIME
// type even then.
TEST(PasteboardTypesTest, MapsTypeIdentifiersToMimeTypes)
{
    EXPECT_EQ(mimeType(TypeId::uikitColor), colorArchive);
    EXPECT_EQ(mimeType(TypeId::fileUrl), "text/uri-list");
    EXPECT_EQ(mimeType(TypeId::utf16PlainText), "text/plain;charset=utf-16le");
    EXPECT_EQ(mimeType(TypeId::html), "text/html");
    EXPECT_EQ(mimeType(TypeId::png), "image/png");
    EXPECT_EQ(mimeType(QStringLiteral("com.example.never-declared")), octetStream);
}

// Matching ignores letter case and quotes around the charset. The charset then decides: us-ascii
// is a subset of UTF-8 and maps to it, while iso-8859-1 gives nullopt. The mapping is not a full
// inverse of mimeType: a file URL becomes text/uri-list, which comes back as url.
TEST(PasteboardTypesTest, MapsMimeTypesToTypeIdentifiers)
{
    const struct {
        QString mime;
        std::optional<QString> uti;
    } cases[] = {
        {"Text/Plain; charset=UTF-16LE", TypeId::utf16PlainText},
        {"TEXT/plain; charset=\"Utf-16LE\"", TypeId::utf16PlainText},
        {"text/plain;charset=utf-16", TypeId::utf16ExternalPlainText},
        {"text/plain;charset=UTF-16BE", TypeId::utf16ExternalPlainText},
        {"text/plain;charset=us-ascii", TypeId::utf8PlainText},
        {"text/plain;charset=iso-8859-1", std::nullopt},
        {"text/plain;format=flowed", TypeId::utf8PlainText},
        {"TEXT/HTML", TypeId::html},
        {"text/csv", QStringLiteral("public.comma-separated-values-text")},
        {colorArchive, TypeId::uikitColor},
        {"text/uri-list", TypeId::url},
        {"image/png", TypeId::png},
        {"application/x-never-declared", std::nullopt},
        {"", std::nullopt},
        {";;", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uti(c.mime), c.uti) << c.mime.toStdString();
}

TEST(PasteboardTypesTest, MarksOtherPlatformRepresentations)
{
    EXPECT_TRUE(isPlatformOnly(colorArchive));
    EXPECT_TRUE(isPlatformOnly("application/x-webarchive"));
    EXPECT_FALSE(isPlatformOnly(colorJSON));
    EXPECT_FALSE(isPlatformOnly("text/html"));
    // A UTF-16 text identifier collapses to the UTF-8 one, while HTML passes through unchanged.
    EXPECT_EQ(normalizedTextUTI(TypeId::utf16ExternalPlainText), TypeId::utf8PlainText);
    EXPECT_EQ(normalizedTextUTI(TypeId::html), TypeId::html);
}

// An identifier that is present wins over the one the MIME type would give, so the first entry
// comes back unchanged. An unknown MIME type leaves the identifier empty, and the entry stays in
// the list with its flag.
TEST(PasteboardTypesTest, FillsOnlyMissingTypeIdentifiers)
{
    const QList<ClipRepresentation> in{
        {"text/html", "com.example.kept", "a", false},
        {"text/html", "", "b", false},
        {"application/x-never-declared", "", "c", true},
    };
    const auto out = fillingMissingUTIs(in);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1].uti, TypeId::html);
    EXPECT_EQ(out[2].uti, "");
    EXPECT_TRUE(out[2].platformOnly);
}

// The limit of 153,600 bytes is inclusive: one byte more drops the representation, and so does
// having no bytes.
TEST(PasteboardTypesTest, StoredRepresentationsKeepTheBoundary)
{
    const auto kept =
        storedRepresentations({rep("text/plain", 153'601), rep("text/html", 153'600)});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].mime, "text/html");
    EXPECT_TRUE(storedRepresentations({rep("text/plain", 0)}).isEmpty());
}

// HTML goes before plain text and plain text before the other types, with the smaller plain text
// first. The cost of 204,800 is 153,600 × 4/3, the growth of Base64. The three text entries leave
// about 40,900 of the budget, too little for application/x-a but enough for the 30 bytes of
// application/x-b.
TEST(PasteboardTypesTest, StoredRepresentationsSortAndSpendTheBudget)
{
    // Each costs 204,800 of 245,760: the second large one no longer fits, smaller do.
    const auto kept = storedRepresentations({rep("application/x-a", 153'600),
                                             rep("text/plain", 153'600), rep("text/html", 10),
                                             rep("text/plain", 5), rep("application/x-b", 30)});
    QStringList order;
    for (const auto& r : kept)
        order.append(r.mime + QString::number(r.data.size()));
    EXPECT_EQ(order,
              QStringList({"text/html10", "text/plain5", "text/plain153600", "application/x-b30"}));
}

// Sizes run from 1 to 17 bytes, far below the byte limits, so the count alone drops one, and it is
// the 17-byte entry.
TEST(PasteboardTypesTest, StoredRepresentationsKeepAtMostSixteen)
{
    QList<ClipRepresentation> many;
    for (int i = 0; i < 17; ++i)
        many.append(rep("text/plain", i + 1));
    const auto kept = storedRepresentations(many);
    ASSERT_EQ(kept.size(), 16);
    EXPECT_EQ(kept.last().data.size(), 16);
}

TEST(PasteboardTypesTest, ReadsFileURLsWrittenAsText)
{
    // Surrounding whitespace and the case of the scheme are forgiven, but a raw space inside the
    // path is not: it must be written as %20. A bare scheme without a path gives nullopt as well.
    EXPECT_EQ(fileURL(" FILE:///tmp/a%20b.png\n"), QUrl("file:///tmp/a%20b.png"));
    EXPECT_EQ(fileURL(" FILE:///tmp/a b.png\n"), std::nullopt);
    EXPECT_EQ(fileURL("https://example.com/a"), std::nullopt);
    EXPECT_EQ(fileURL("file:"), std::nullopt);
    EXPECT_TRUE(isFileURL(QUrl("file:///home/user/x.txt")));
    EXPECT_FALSE(isFileURL(QUrl("https://example.com")));
}

// One sign is enough: a file URL, text that reads as one, or a type such as PDF or ZIP. A web
// address beside plain text has none of these.
TEST(PasteboardTypesTest, RecognisesFileItems)
{
    EXPECT_TRUE(isFileItem({}, QUrl("file:///tmp/x"), std::nullopt));
    EXPECT_TRUE(isFileItem({}, std::nullopt, QString("file:///tmp/x")));
    EXPECT_TRUE(isFileItem({TypeId::fileUrl}, std::nullopt, std::nullopt));
    EXPECT_TRUE(isFileItem({QStringLiteral("com.adobe.pdf")}, std::nullopt, std::nullopt));
    EXPECT_TRUE(isFileItem({QStringLiteral("public.zip-archive")}, std::nullopt, std::nullopt));
    EXPECT_FALSE(isFileItem({TypeId::utf8PlainText, TypeId::url}, QUrl("https://a.example"),
                            QString("hello")));
}

} // namespace
