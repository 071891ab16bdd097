/*
 * Pins the fixed table behind each clip type: its raw name, its MIME type and its two flags. One
 * loop walks allClipTypes beside the expected rows and checks the name in both directions, from
 * type to text and back. A second test makes sure that near misses of a name give no type.
 */
#include "ClipType.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(ClipType, TableOfRawValuesMimeTypesAndFlags)
{
    struct Row {
        ClipType type;
        const char* raw;
        const char* mime;
        bool plainText;
        bool binary;
    };
    // Rows stand in the order of allClipTypes, since both are read with the same index. A new type
    // needs its row at the same place.
    const Row rows[] = {
        {ClipType::text, "text", "text/plain", false, false},
        {ClipType::link, "link", "text/uri-list", true, false},
        {ClipType::richText, "richText", "text/html", true, false},
        {ClipType::image, "image", "image/png", false, true},
        {ClipType::color, "color", "application/vnd.pinora.color", true, false},
        {ClipType::other, "other", "application/octet-stream", false, true},
    };
    const auto all = allClipTypes();
    // Stops the test on a length mismatch, before the loop could read past the end of rows.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(all[i], row.type);
        EXPECT_EQ(rawValue(row.type), QLatin1String(row.raw));
        EXPECT_EQ(clipTypeFromRawValue(QString::fromLatin1(row.raw)), row.type);
        EXPECT_EQ(canonicalMime(row.type), QLatin1String(row.mime));
        EXPECT_EQ(supportsCopyAsPlainText(row.type), row.plainText);
        EXPECT_EQ(hasBinaryContent(row.type), row.binary);
    }
}

TEST(ClipType, RawValueMustMatchExactly)
{
    for (const char* raw : {"RichText", "rich_text", "richtext", "Text", " text", "text ", ""}) {
        EXPECT_FALSE(clipTypeFromRawValue(QString::fromLatin1(raw))) << raw;
    }
}
