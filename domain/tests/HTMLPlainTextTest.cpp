/*
 * Checks the turning of HTML into plain text, one stage at a time. Style, script and head blocks
 * go first with their content, block ends become line breaks, other tags are dropped, and only
 * then are character references decoded. Collapsing of blank lines and trimming work on the text
 * that results. The order matters, because each stage would misread the output of a later one.
 */
#include "HTMLPlainText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Case {
    const char* name;
    QString html;
    QString expected;
};

// A mismatch is reported under the name of its case and the remaining cases still run.
void expectCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(HTMLPlainText::plainText(c.html), c.expected) << c.name;
    }
}

} // namespace

TEST(HTMLPlainText, BlockEndsBecomeLineBreaks)
{
    // A tag name must match in full: brx is not br, and h7 is no heading. Such tags vanish without
    // leaving a break.
    expectCases({
        {"br and paragraph", u"one<br>two</p>three"_s, u"one\ntwo\nthree"_s},
        {"any case and attributes", u"a<BR/>b</DIV >c</Li>d</h3>e</TR>f"_s, u"a\nb\nc\nd\ne\nf"_s},
        {"not a break tag", u"a<brx>b</pre>c"_s, u"abc"_s},
        {"heading level out of range", u"a</h7>b"_s, u"ab"_s},
    });
}

TEST(HTMLPlainText, StyleScriptAndHeadBlocksGoWithTheirContent)
{
    // A block ends only at a closing tag of its own name, so </styles> is skipped and the b after
    // it goes too. That closing tag may lack its greater-than sign, but if it is missing
    // altogether only the opening tag is removed and the content stays.
    expectCases({
        {"style", u"<style>p{color:red}</style>Text"_s, u"Text"_s},
        {"upper-case head", u"<HEAD><title>T</title></HEAD>Body"_s, u"Body"_s},
        {"header is not head", u"<header>Top</header>Body"_s, u"TopBody"_s},
        {"closing tag of a longer name", u"<style>a</styles>b</style>c"_s, u"c"_s},
        {"closing tag at the very end", u"x<script>code</script"_s, u"x"_s},
        {"closing tag without greater-than", u"x<script>code</script y"_s, u"x"_s},
        {"unclosed script stays as text", u"<script>let a = 1;"_s, u"let a = 1;"_s},
        {"second unclosed opening", u"<script>a<script>b"_s, u"ab"_s},
        {"opening tag at the end", u"x<style>"_s, u"x"_s},
        {"nested opening inside a block", u"<head><style>s</style></head>b"_s, u"b"_s},
        {"two blocks", u"a<style>1</style>b<script>2</script>c"_s, u"abc"_s},
    });
}

TEST(HTMLPlainText, TagsAreStrippedBeforeReferencesAreDecoded)
{
    // Decoding first would turn &lt;b&gt; into a real tag, which stripping would then remove.
    expectCases({
        {"escaped tag survives", u"&lt;b&gt;bold&lt;/b&gt;"_s, u"<b>bold</b>"_s},
        {"tag open at the end", u"text <a href=\"x"_s, u"text"_s},
        {"lone greater-than", u"a > b"_s, u"a > b"_s},
    });
}

TEST(HTMLPlainText, CharacterReferences)
{
    // A reference that cannot be decoded stays as it was written. 4294967296 is 2 to the power of
    // 32 and would wrap to 0 in a 32-bit number. The text is decoded in one pass, so &amp;lt; ends
    // as &lt; and not as a less-than sign.
    expectCases({
        {"named, decimal and hex alike", u"&amp;|&#38;|&#x26;|&#X26;"_s, u"&|&|&|&"_s},
        {"table entries", u"&lsquo;&rsquo;&ldquo;&rdquo;&mdash;&hellip;&trade;"_s,
         u"\u2018\u2019\u201C\u201D\u2014\u2026\u2122"_s},
        {"upper-case name", u"&AMP;"_s, u"&AMP;"_s},
        {"unknown name", u"&eacute;"_s, u"&eacute;"_s},
        {"letter in a decimal reference", u"&#12a;"_s, u"&#12a;"_s},
        {"surrogate", u"&#xD800;"_s, u"&#xD800;"_s},
        {"past Unicode", u"&#x110000;"_s, u"&#x110000;"_s},
        {"beyond 32 bits", u"&#4294967296;"_s, u"&#4294967296;"_s},
        {"astral scalar", u"&#x1F600;"_s, u"\U0001F600"_s},
        {"leading zeros", u"&#0065;"_s, u"A"_s},
        {"no semicolon", u"&amp x"_s, u"&amp x"_s},
        {"nbsp trims at the ends", u"&nbsp;a&nbsp;b&nbsp;"_s, u"a b"_s},
        {"decoded once", u"&amp;lt;"_s, u"&lt;"_s},
    });
    EXPECT_EQ(HTMLPlainText::plainText(u"a&#0;b"), QStringView(u"a\0b", 3).toString());
}

TEST(HTMLPlainText, BlankLinesAndTrimming)
{
    // Only line feeds in direct succession collapse, down to two; spaces between them keep the
    // lines apart. Breaks made from tags count like those in the source.
    expectCases({
        {"four line feeds", u"a\n\n\n\nb"_s, u"a\n\nb"_s},
        {"breaks from tags", u"a<br><br><br><br>b"_s, u"a\n\nb"_s},
        {"separated by spaces", u"a\n \n \n b"_s, u"a\n \n \n b"_s},
        {"surrounding whitespace", u" \n\u00A0 text \u2028"_s, u"text"_s},
    });
}

TEST(HTMLPlainText, LimitKeepsLeadingCharacters)
{
    EXPECT_EQ(HTMLPlainText::plainText(u"abcdef", 3), u"abc");
    // An e with its combining accent is one character, so a limit of 2 keeps four UTF-16 units.
    EXPECT_EQ(HTMLPlainText::plainText(u"e\u0301e\u0301e\u0301", 2), u"e\u0301e\u0301");
    // The limit counts the HTML source, tags included: the first five characters are <b>bo, which
    // leaves bo.
    EXPECT_EQ(HTMLPlainText::plainText(u"<b>bold</b>", 5), u"bo");
    EXPECT_EQ(HTMLPlainText::plainText(u"abc", 0), u"");
}
