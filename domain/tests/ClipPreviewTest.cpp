/*
 * Checks how ClipPreview shortens clip content: by a number of characters and a number of UTF-8
 * bytes, cutting only between grapheme clusters and leaving out surrounding whitespace. Cases
 * through text() use the built-in budgets and depend on the clip type, while those through
 * prefix() pass their own. The tests count characters with Graphemes and bytes with utf8Length().
 */
#include "ClipPreview.h"

#include "Graphemes.h"
#include "TestSupport.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Man, woman, girl, boy joined by zero-width joiners: one character of 25 UTF-8 bytes.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

// Steps from boundary to boundary, so a joined emoji or a letter with its combining marks counts
// once.
qsizetype characterCount(QStringView text)
{
    Graphemes graphemes(text);
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at = graphemes.nextBoundary(at)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(ClipPreview, EmptyAndUnreadableContent)
{
    // Empty content gives an empty preview; content that is present but has nothing to show gives
    // noReadableText instead.
    EXPECT_EQ(ClipPreview::text(u"", ClipType::text), u"");
    EXPECT_EQ(ClipPreview::text(u"  \n\t \r\n ", ClipType::text), ClipPreview::noReadableText);
    EXPECT_EQ(ClipPreview::text(u"<br><p></p>", ClipType::richText), ClipPreview::noReadableText);
    // Image and other clips get an empty preview even when their content is readable.
    for (ClipType binary : {ClipType::image, ClipType::other}) {
        EXPECT_EQ(ClipPreview::text(u"", binary), u"");
        EXPECT_EQ(ClipPreview::text(u"readable text", binary), u"");
    }
}

TEST(ClipPreview, TextTypesUseTheirContent)
{
    EXPECT_EQ(ClipPreview::text(u"https://example.com", ClipType::link), u"https://example.com");
    EXPECT_EQ(ClipPreview::text(u" #2ACCFF\n", ClipType::color), u"#2ACCFF");
    EXPECT_EQ(ClipPreview::text(u"<p>Hello</p><p>there &amp; you</p>", ClipType::richText),
              u"Hello\nthere & you");
}

TEST(ClipPreview, CutsAtTheCharacterBudget)
{
    // Of 300 characters the first 200 stay: all 150 of one letter and 50 of the other.
    const QString content = QString(150, u'a') + QString(150, u'b');
    EXPECT_EQ(ClipPreview::text(content, ClipType::text), QString(150, u'a') + QString(50, u'b'));
}

TEST(ClipPreview, CutsAtTheByteBudgetOnCharacterBoundaries)
{
    // 81 families take 81 * 25 = 2025 bytes and one more would make 2050, so the byte budget ends
    // this preview long before the character budget does.
    const QString content = family.repeated(300);
    ASSERT_EQ(utf8Length(family), 25);
    const QString preview = ClipPreview::text(content, ClipType::text);
    EXPECT_EQ(preview, family.repeated(81));
    EXPECT_EQ(characterCount(preview), 81);
    EXPECT_EQ(utf8Length(preview), 2025);
}

TEST(ClipPreview, SurroundingWhitespaceNeverReachesThePreview)
{
    EXPECT_EQ(ClipPreview::text(u"\n\n   \t hello world  \n\n", ClipType::text), u"hello world");
    // Trailing whitespace inside the budget is trimmed, whitespace past it is never read.
    EXPECT_EQ(ClipPreview::prefix(u"ab   cd", 4, 2048), u"ab");
    // The no-break space, ideographic space and paragraph separator count as whitespace too.
    EXPECT_EQ(ClipPreview::prefix(u"\u00A0\u3000text\u2029", 200, 2048), u"text");
}

TEST(ClipPreview, OversizedFirstCharacterIsPassedOver)
{
    // A base letter carrying enough combining marks to exceed the byte budget alone.
    const QString heavy = u'e' + QString(1100, QChar(0x0301));
    // One cluster of 1 + 1100 * 2 = 2201 bytes, more than the 2048 used below.
    ASSERT_EQ(characterCount(heavy), 1);
    EXPECT_EQ(ClipPreview::text(heavy + QStringLiteral("  \n next"), ClipType::text), u"next");
    EXPECT_EQ(ClipPreview::text(heavy, ClipType::text), ClipPreview::noReadableText);
    // Once a character is taken, an oversized one ends the run instead.
    EXPECT_EQ(ClipPreview::prefix(QStringLiteral("ab") + heavy + QStringLiteral("cd"), 200, 2048),
              u"ab");
}

TEST(ClipPreview, PrefixBudgets)
{
    struct Case {
        QString text;
        int characters;
        int maxBytes;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("hello"), 0, 2048, QString()},
        {QStringLiteral("hello"), -3, 2048, QString()},
        {QStringLiteral("hello"), 3, 2048, QStringLiteral("hel")},
        {QStringLiteral("h\u00E9llo"), 5, 3, QStringLiteral("h\u00E9")},
        {QStringLiteral("\u00E9\u00E9"), 5, 1, QString()},
        {QStringLiteral("e\u0301x"), 1, 2048, QStringLiteral("e\u0301")},
        {QStringLiteral("a\r\nb"), 2, 2048, QStringLiteral("a")},
        {QStringView(u"a\0b", 3).toString(), 3, 2048, QStringView(u"a\0b", 3).toString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipPreview::prefix(c.text, c.characters, c.maxBytes), c.expected)
            << c.text.toStdString() << " " << c.characters << "/" << c.maxBytes;
    }
}
