/*
 * Checks the small text functions that other code builds on: whitespace and trimming, HTML
 * escaping, URL characters, UTF-8 sizes and cuts, the content limit, log texts and UUID texts.
 * Most cases sit at an edge, such as an embedded null, a lone surrogate or a limit in the middle
 * of a character. The size functions count UTF-8 bytes, not the UTF-16 units a QString holds. Each
 * function is tested by itself and no state is shared.
 */
#include "TextHelpers.h"

#include "ContentLimits.h"
#include "LogFormat.h"
#include "TestSupport.h"
#include "Truncate.h"
#include "UuidText.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace pinora;
using namespace Qt::Literals::StringLiterals;

TEST(TextHelpers, WhitespaceAndNewlineSet)
{
    for (char32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u,
                       0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u}) {
        // The cast prints a failing code point as a hex number.
        EXPECT_TRUE(isWhitespaceOrNewline(c)) << std::hex << quint32(c);
    }
    // Format characters and controls outside the set are content.
    for (char32_t c : {0x00u, 0x08u, 0x0Eu, 0x1Cu, 0x200Bu, 0xFEFFu, 0x180Eu, 0x41u, 0xD800u}) {
        EXPECT_FALSE(isWhitespaceOrNewline(c)) << std::hex << quint32(c);
    }
}

TEST(TextHelpers, Trimming)
{
    struct Case {
        QString text;
        QString both;
        QString trailing;
    };
    // A null and a zero-width space are content: trimming a space, a null and a space leaves just
    // the null. The explicit lengths keep those nulls in the test texts.
    const Case cases[] = {
        {u"\u00A0 a b \u00A0"_s, u"a b"_s, u"\u00A0 a b"_s},
        {u"\n\t\r\u2029"_s, QString(), QString()},
        {QString(), QString(), QString()},
        {u"\u200Bx\u200B"_s, u"\u200Bx\u200B"_s, u"\u200Bx\u200B"_s},
        {QStringView(u" \0 ", 3).toString(), QStringView(u"\0", 1).toString(),
         QStringView(u" \0", 2).toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(withoutSurroundingWhitespace(c.text), c.both);
        // Both functions must use the same whitespace set: a text has content exactly when
        // trimming leaves something.
        EXPECT_EQ(containsNonWhitespace(c.text), !c.both.isEmpty());
        QString both = c.text;
        trimWhitespaceInPlace(both);
        EXPECT_EQ(both, c.both);
        QString trailing = c.text;
        trimTrailingWhitespaceInPlace(trailing);
        EXPECT_EQ(trailing, c.trailing);
    }
}

TEST(TextHelpers, HtmlEscapedEscapesEachCharacterOnce)
{
    EXPECT_EQ(htmlEscaped(u"a & b < c > d \"e\" 'f'"), u"a &amp; b &lt; c &gt; d \"e\" 'f'");
    EXPECT_EQ(htmlEscaped(u"&lt;"), u"&amp;lt;");
    // The ampersands that the escapes bring in must not be escaped again, as would happen if &
    // were replaced after < and >.
    EXPECT_EQ(htmlEscaped(u"<&>"), u"&lt;&amp;&gt;");
}

TEST(TextHelpers, UrlUnreservedIsExactlyRfc3986)
{
    // 52 letters, 10 digits and the four marks - . _ ~ make 66.
    EXPECT_EQ(urlUnreserved().size(), 66);
    int count = 0;
    // Running past 0xFF also catches a character that is cut to eight bits: 0x141 would then pass
    // as the letter A.
    for (char32_t c = 0; c < 0x110; ++c) {
        count += isUrlUnreserved(c) ? 1 : 0;
    }
    EXPECT_EQ(count, 66);
    for (char32_t c : {U'~', U'-', U'.', U'_', U'z', U'0'}) {
        EXPECT_TRUE(isUrlUnreserved(c));
    }
    for (char32_t c : {U'+', U' ', U'/', U'%', U'\0', char32_t(0xE9), char32_t(0x141)}) {
        EXPECT_FALSE(isUrlUnreserved(c));
    }
}

TEST(TextHelpers, Utf8Length)
{
    EXPECT_EQ(utf8Length(u""), 0);
    EXPECT_EQ(utf8Length(QStringView(u"a\0", 2)), 2);
    EXPECT_EQ(utf8Length(u"\u00E9\u20AC\U0001F600"), 2 + 3 + 4);
    // A lone surrogate is written as U+FFFD.
    EXPECT_EQ(utf8Length(QString(QChar(0xD800))), 3);
    const QString mixed = u"x\u00E9\u20AC\U0001F600"_s;
    EXPECT_EQ(utf8Length(mixed), mixed.toUtf8().size());
}

TEST(Truncate, CutsOnCharacterBoundaries)
{
    struct Case {
        QString text;
        qsizetype maxBytes;
        QString expected;
    };
    // A cut never splits a character, even one of several code points. The accented e takes 1 + 2
    // bytes, so a limit of 2 gives nothing instead of a bare e, and an emoji of 4 bytes does not
    // fit into 3. A negative limit acts like zero.
    const Case cases[] = {
        {u"fits"_s, 4, u"fits"_s},
        {u"a\u00E9"_s, 2, u"a"_s},
        {u"a\u00E9"_s, 3, u"a\u00E9"_s},
        {u"a\u00E9"_s, 0, QString()},
        {u"a\u00E9"_s, -1, QString()},
        {u"e\u0301x"_s, 2, QString()},
        {u"e\u0301x"_s, 3, u"e\u0301"_s},
        {u"\U0001F600b"_s, 3, QString()},
        {QStringView(u"\0\0\0", 3).toString(), 2, QStringView(u"\0\0", 2).toString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Truncate::utf8(c.text, c.maxBytes), c.expected)
            << c.text.toStdString() << " / " << c.maxBytes;
    }
}

TEST(ContentLimits, FitsUpToTwentyFiveMebibytesOfUtf8)
{
    EXPECT_EQ(ContentLimits::maxBytes, 26'214'400);
    // The limit itself still fits; one byte more does not.
    EXPECT_TRUE(ContentLimits::fits(QString(26'214'400, u'a')));
    EXPECT_FALSE(ContentLimits::fits(QString(26'214'401, u'a')));
    // Counted in bytes, not in characters.
    EXPECT_FALSE(ContentLimits::fits(QString(26'214'400 / 2 + 1, QChar(0xE9))));
}

TEST(LogFormat, ErrorCodeIsDomainColonCode)
{
    // 16 is the number of EBUSY on Linux, and the message expected in the next test is worded as
    // Linux words it.
    EXPECT_EQ(LogFormat::errorCode(posixError(EBUSY)), u"posix:16");
    EXPECT_EQ(LogFormat::errorCode(Error{QStringLiteral("sqlite"), -5, {}}), u"sqlite:-5");
}

TEST(LogFormat, ErrorTextAddsWhatTheErrorSays)
{
    // An error without a message ends after its code, with no colon left hanging. In the last case
    // the line feed turns into a space and the space at the end is dropped.
    const struct {
        Error error;
        const char* text;
    } cases[] = {
        {posixError(EBUSY), "posix:16: Device or resource busy"},
        {Error{QStringLiteral("sqlite"), 14, QStringLiteral("unable to open /a/b: Is a directory")},
         "sqlite:14: unable to open /a/b: Is a directory"},
        {Error{QStringLiteral("sqlite"), -5, {}}, "sqlite:-5"},
        // One line in the log, whatever the message holds.
        {Error{QStringLiteral("x"), 1, QStringLiteral("first\nsecond ")}, "x:1: first second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogFormat::errorText(c.error), QString::fromUtf8(c.text));
}

TEST(UuidText, UpperCaseOutAndEitherCaseIn)
{
    const QUuid id = QUuid::createUuid();
    const QString text = uuidText(id);
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(parseUuid(text), id);
    EXPECT_EQ(parseUuid(text.toLower()), id);
    EXPECT_EQ(uuidText(QUuid()), u"00000000-0000-0000-0000-000000000000");
    // Only the bare form of 32 hex digits and four hyphens is read. Position 8 is the first
    // hyphen, and g is not a hex digit.
    for (const QString& bad : {u'{' + text + u'}', text.left(35), text + u' ', u' ' + text,
                               QString(text).replace(8, 1, u'_'), QString(text).replace(0, 1, u'g'),
                               QStringLiteral("urn:uuid:") + text, QString()}) {
        EXPECT_FALSE(parseUuid(bad)) << bad.toStdString();
    }
}
