/*
 * Checks the translation between X11 targets and type identifiers in both directions, together
 * with the ranking of text targets. Two tables state the expected mapping each way, and a
 * round-trip loop then ties them together for types that have a format of their own. Some cases
 * depend on the registry as well, so a change to its MIME tags can fail tests here.
 */
#include "X11Targets.h"

#include "UniformType.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

TEST(X11Targets, TargetsReadAsTypes)
{
    // All the UTF-8 and legacy text names collapse into one type, including bare "text/plain",
    // which the registry alone would call public.plain-text. The utf-16le row guards the
    // exception. The rows with nullptr are selection protocol or legacy names, which must not
    // surface as content.
    const struct {
        const char* target;
        const char* type; // nullptr: carries no content of its own
    } cases[] = {
        {"UTF8_STRING", "public.utf8-plain-text"},
        {"STRING", "public.utf8-plain-text"},
        {"TEXT", "public.utf8-plain-text"},
        {"text/plain", "public.utf8-plain-text"},
        {"text/plain;charset=utf-8", "public.utf8-plain-text"},
        {"text/plain; charset=UTF-8", "public.utf8-plain-text"},
        {"text/plain;charset=utf-16le", "public.utf16-plain-text"},
        {"text/html", "public.html"},
        {"text/rtf", "public.rtf"},
        {"application/rtf", "public.rtf"},
        {"image/png", "public.png"},
        {"image/jpeg", "public.jpeg"},
        {"image/tiff", "public.tiff"},
        {"text/uri-list", "public.url"},
        {"application/x-color", "com.apple.cocoa.pasteboard.color"},
        {"com.brackwell.Pinora.card-reference", "com.brackwell.Pinora.card-reference"},
        {"TARGETS", nullptr},
        {"MULTIPLE", nullptr},
        {"TIMESTAMP", nullptr},
        {"SAVE_TARGETS", nullptr},
        {"COMPOUND_TEXT", nullptr},
        {"_QT_SELECTION", nullptr},
    };
    for (const auto& c : cases) {
        const auto type = X11Targets::typeForTarget(QString::fromLatin1(c.target));
        if (c.type == nullptr) {
            EXPECT_FALSE(type.has_value()) << c.target;
        } else {
            // Stops before the dereference below when a target unexpectedly has no type.
            ASSERT_TRUE(type.has_value()) << c.target;
            EXPECT_EQ(*type, QString::fromLatin1(c.type)) << c.target;
        }
    }
}

TEST(X11Targets, UnknownMimeTargetsReadAsDynamicTypesAndAreOfferedUnderTheSameName)
{
    // A MIME name without a declared type; it is already lower-case and has no parameters, so
    // normalizing leaves it unchanged and the comparison at the end can be exact.
    const QString target = QStringLiteral("x-special/gnome-copied-files");
    const auto type = X11Targets::typeForTarget(target);
    ASSERT_TRUE(type.has_value());
    EXPECT_TRUE(UniformType::fromIdentifier(*type)->isDynamic());
    // The name comes back out of the dynamic identifier itself, which lets Pinora offer data of an
    // unknown format to programs that do understand it.
    EXPECT_EQ(X11Targets::formatForType(*type), target);
}

TEST(X11Targets, TextTargetsAreRankedUtf8First)
{
    // A lower rank is preferred. Comparing neighbours rather than fixed numbers leaves room to
    // insert a target without rewriting the test.
    EXPECT_LT(X11Targets::rank(QStringLiteral("UTF8_STRING")),
              X11Targets::rank(QStringLiteral("text/plain;charset=utf-8")));
    EXPECT_LT(X11Targets::rank(QStringLiteral("text/plain;charset=utf-8")),
              X11Targets::rank(QStringLiteral("text/plain")));
    EXPECT_LT(X11Targets::rank(QStringLiteral("text/plain")),
              X11Targets::rank(QStringLiteral("STRING")));
    // STRING needs Latin-1 decoding although its type is the UTF-8 one, so a reader has to look at
    // the target as well as the type.
    EXPECT_TRUE(X11Targets::isLatin1Text(QStringLiteral("STRING")));
    EXPECT_FALSE(X11Targets::isLatin1Text(QStringLiteral("UTF8_STRING")));
}

TEST(X11Targets, TypesAreOfferedUnderFormatsThatReadBackAsTheSameType)
{
    // Several types share a format: both plain text types, both URL types and both colour types.
    // The last two rows have no MIME type and travel under their own identifiers.
    const struct {
        QString type;
        const char* format;
    } cases[] = {
        {TypeId::utf8PlainText, "text/plain"},
        {TypeId::plainText, "text/plain"},
        {TypeId::html, "text/html"},
        {TypeId::rtf, "text/rtf"},
        {TypeId::png, "image/png"},
        {TypeId::tiff, "image/tiff"},
        {TypeId::url, "text/uri-list"},
        {TypeId::fileUrl, "text/uri-list"},
        {TypeId::cocoaColor, "application/x-color"},
        {TypeId::uikitColor, "application/x-color"},
        {TypeId::utf16PlainText, "text/plain;charset=utf-16le"},
        {TypeId::cardReference, "com.brackwell.Pinora.card-reference"},
        {TypeId::flatRtfd, "com.apple.flat-rtfd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11Targets::formatForType(c.type), QString::fromLatin1(c.format))
            << c.type.toStdString();

    // Types that lose their identity on the way are left out: public.plain-text reads back as
    // UTF-8 text, a file URL as public.url and the UIKit colour as the Cocoa one.
    for (const QString& type :
         {TypeId::utf8PlainText, TypeId::html, TypeId::png, TypeId::tiff, TypeId::cocoaColor,
          TypeId::utf16PlainText, TypeId::cardReference, TypeId::flatRtfd})
        EXPECT_EQ(X11Targets::typeForTarget(X11Targets::formatForType(type)), type)
            << type.toStdString();
}

TEST(X11Targets, UriEntriesAreFileUrlsOnlyForFileScheme)
{
    EXPECT_EQ(X11Targets::typeForUri(QStringLiteral("file:///home/a/b.png")), TypeId::fileUrl);
    // URI schemes are case-insensitive, so an upper-case one must be recognized too.
    EXPECT_EQ(X11Targets::typeForUri(QStringLiteral("FILE:///x")), TypeId::fileUrl);
    EXPECT_EQ(X11Targets::typeForUri(QStringLiteral("https://example.com/")), TypeId::url);
}

} // namespace
