/*
 * Checks the merging of several HTML fragments into one document. Style blocks are cut out of each
 * fragment, their class selectors get a prefix made from the fragment's position, and the same
 * names are then rewritten in that fragment's class attributes, so equal names from different
 * fragments do not clash. The order matters: only names prefixed in the extracted CSS may change
 * in the body. Extraction is also compared with a simpler reference version.
 */
#include "HTMLMerge.h"

#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// The head text must bring its own newline after each style block, while bodies are joined by one.
// With no bodies, the two newlines around the join remain.
QString document(const QString& head, const QStringList& bodies)
{
    return "<!DOCTYPE html>\n<html><head>\n" + head + "</head><body>\n" + bodies.join('\n') +
           "\n</body></html>";
}

TEST(MergedHTML, MovesStylesIntoTheHeadAndPrefixesTheirClassesInTheBody)
{
    // The body tag goes, and its page class with it, as only its contents are kept. No style rule
    // names big, so it stays bare.
    const QString fragment =
        "<html><head><style type=\"text/css\">.note { color: red }</style>"
        "</head><body class=\"page\"><p class=\"note big\">Hi</p></body></html>";
    EXPECT_EQ(MergedHTML::merge({fragment}),
              document("<style type=\"text/css\">.c1-note { color: red }</style>\n",
                       {"<p class=\"c1-note big\">Hi</p>"}));
}

TEST(MergedHTML, EachFragmentFollowsItsOwnStyles)
{
    // Both fragments define x, which becomes c1-x and c2-x, and the quoting of each attribute, or
    // its lack, is kept. The third fragment has no styles and passes unchanged.
    const QString a = "<style>.x{}</style><body><i class=x>a</i></body>";
    const QString b = "<style>.x{}</style><body><i class='x'>b</i><i class=\"y\">c</i></body>";
    EXPECT_EQ(MergedHTML::merge({a, b, "<p>plain</p>"}),
              document("<style>.c1-x{}</style>\n<style>.c2-x{}</style>\n",
                       {"<i class=c1-x>a</i>", "<i class='c2-x'>b</i><i class=\"y\">c</i>",
                        "<p>plain</p>"}));
    EXPECT_EQ(MergedHTML::merge({}), document("", {}));
}

TEST(MergedHTML, FragmentsWithoutABodyKeepEverythingButTheirStyles)
{
    EXPECT_EQ(MergedHTML::merge({"<html><title>T</title><style>p{}</style><p>x</p></html>"}),
              document("<style>p{}</style>\n", {"<html><title>T</title><p>x</p></html>"}));
}

TEST(MergedHTML, PrefixesClassSelectorsOnly)
{
    struct Case {
        const char* css;
        const char* expected;
    };
    // Dots inside strings, comments, url() and declarations are not selectors, and a name starting
    // with a digit, as in .5x, is not a class. Rules inside @media are prefixed, those inside
    // @keyframes are not, and Apple- names keep their spelling. HTML comment marks around the CSS
    // do not stop the prefixing.
    const Case cases[] = {
        {"p.note, a .y:hover, .z>.w {}", "p.c1-note, a .c1-y:hover, .c1-z>.c1-w {}"},
        {".Apple-converted-space { }", ".Apple-converted-space { }"},
        {"@media screen { .m { font-size: .8em } }", "@media screen { .c1-m { font-size: .8em } }"},
        {"@font-face { src: url(a.b) } .f{}", "@font-face { src: url(a.b) } .c1-f{}"},
        {"@keyframes k { from { x: 1 } .q { } }", "@keyframes k { from { x: 1 } .q { } }"},
        {"@import \"a.css\"; .i{}", "@import \"a.css\"; .c1-i{}"},
        {".d { content: \".not a class\" }", ".c1-d { content: \".not a class\" }"},
        {"/* .comment */ .e{}", "/* .comment */ .c1-e{}"},
        {"<!-- .h{} -->", "<!-- .c1-h{} -->"},
        {"a[title='.s'] .t {}", "a[title='.s'] .c1-t {}"},
        {".5x .é {}", ".5x .c1-é {}"},
        {"/* unclosed .u", "/* unclosed .u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergedHTML::prefixClasses(QString::fromUtf8(c.css), "c1-").css,
                  QString::fromUtf8(c.expected))
            << c.css;
    }
    // The set holds bare names, each once, and leaves out the exempt Apple-x, so body attributes
    // using that name stay untouched.
    const auto prefixed = MergedHTML::prefixClasses(".a, .b .Apple-x { } .a {}", "c1-");
    EXPECT_EQ(prefixed.prefixedNames, (QSet<QString>{"a", "b"}));
}

TEST(MergedHTML, RewritesOnlyClassAttributesThatNameAPrefixedClass)
{
    const QSet<QString> prefixed{"note"};
    struct Case {
        const char* body;
        const char* expected;
    };
    // A rewritten value has its whitespace collapsed, but an attribute without a prefixed name
    // stays as it was, spaces included. Only the first class attribute of a tag counts, as in
    // HTML, and text outside tags or inside another attribute's quotes is left alone.
    const Case cases[] = {
        {"<p class=\"note   big\n x\">", "<p class=\"c1-note big x\">"},
        {"<p class=\"big   other\">", "<p class=\"big   other\">"},
        {"<p class=note>", "<p class=c1-note>"},
        {"<p CLASS = 'note'>", "<p CLASS = 'c1-note'>"},
        {"<p class=\"note\" class=\"note\">", "<p class=\"c1-note\" class=\"note\">"},
        {"<a title=\"x class=note\" class=note>", "<a title=\"x class=note\" class=c1-note>"},
        {"text class=note", "text class=note"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergedHTML::prefixClassAttributes(c.body, prefixed, "c1-"), c.expected) << c.body;
    }
}

TEST(MergedHTML, AnUnclosedStyleBlockStaysInTheTextWithEverythingAfterIt)
{
    // The second opening tag has no closing one, so its rule for b is never extracted and class b
    // in the body keeps its name.
    const QString html = "<style>.a{}</style>x<style>.b{}<p class=b>y</p>";
    const auto extracted = MergedHTML::extractStyleBlocks(html);
    EXPECT_EQ(extracted.blocks, (QList<MergedHTML::StyleBlock>{{"<style>", ".a{}"}}));
    EXPECT_EQ(extracted.remaining, "x<style>.b{}<p class=b>y</p>");
    EXPECT_EQ(MergedHTML::merge({html}),
              document("<style>.c1-a{}</style>\n", {"x<style>.b{}<p class=b>y</p>"}));

    const auto unterminated = MergedHTML::extractStyleBlocks("a<STYLE media=x>.b{}</style b");
    EXPECT_EQ(unterminated.blocks, (QList<MergedHTML::StyleBlock>{{"<STYLE media=x>", ".b{}"}}));
    EXPECT_EQ(unterminated.remaining, "a");

    // <styles> is not a style element.
    EXPECT_TRUE(MergedHTML::extractStyleBlocks("<styles>.a{}</style>").blocks.isEmpty());
}

// Style blocks found with a fresh match from each search position: the plain reading
// of the rules, kept here to show the single-pass extraction gives the same results.
MergedHTML::ExtractedStyles extractedByFreshMatches(const QString& html)
{
    // The lookahead wants whitespace, a slash or the closing bracket right after the name, which
    // rules out longer tag names such as styles.
    static const QRegularExpression pattern(QStringLiteral(R"re(<style(?=[\s/>])[^<>]*>)re"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    MergedHTML::ExtractedStyles result;
    qsizetype position = 0;
    for (;;) {
        const QRegularExpressionMatch open = pattern.match(html, position);
        if (!open.hasMatch())
            break;
        // The nearest closing tag wins, so a second opening tag inside the block is just part of
        // its CSS.
        const qsizetype close = html.indexOf("</style", open.capturedEnd(), Qt::CaseInsensitive);
        // position still stands before the unclosed tag, so the final append keeps that tag and
        // all that follows it.
        if (close < 0)
            break;
        result.blocks.append(
            {open.captured(), html.mid(open.capturedEnd(), close - open.capturedEnd())});
        result.remaining += html.mid(position, open.capturedStart() - position);
        // The 7 steps over the closing tag up to the end of its name; whatever stands before the
        // bracket is dropped. With no bracket, the rest of the input is dropped.
        const qsizetype end = html.indexOf('>', close + 7);
        position = end < 0 ? html.size() : end + 1;
    }
    result.remaining += html.mid(position);
    return result;
}

TEST(MergedHTML, StyleExtractionMatchesAFreshSearchFromEachPosition)
{
    const QString inputs[] = {
        "<style>.note{color:red}</style><body><p class=\"note big\">x</p></body>",
        "<style>.a{}</style>x<style>.b{}<p class=b>y</p>",
        "a<STYLE media=x>.b{}</style b",
        "<styles>.a{}</style>",
        // Opening tags inside a block that is already taken.
        "<style>a::after{content:\"<style>\"}</style>z<style>.c{}</style>",
        "<style><style><style>.d{}</style>t</style>u",
        "<style type=\"text/css\">.e{}</style  >v<style/>.f{}</StYlE>w",
        "<style>.g{}</style><style>.h{}</style><style>",
        // Text that is not valid UTF-16 is left as it is, by both.
        QString("<style>.i{}</style>") + QChar(0xD800) + "<style>.j{}</style>",
        "",
    };
    for (const QString& html : inputs) {
        const auto expected = extractedByFreshMatches(html);
        const auto extracted = MergedHTML::extractStyleBlocks(html);
        EXPECT_EQ(extracted.blocks, expected.blocks) << html.toStdString();
        EXPECT_EQ(extracted.remaining, expected.remaining) << html.toStdString();
    }
}

TEST(MergedHTML, TensOfThousandsOfStyleBlocksAreAllMerged)
{
    QString html = "<body>";
    constexpr int blocks = 40'000;
    for (int i = 0; i < blocks; ++i)
        html += QStringLiteral("<style>.k%1{}</style><p class=k%1>%1</p>").arg(i);
    html += "</body>";

    const auto extracted = MergedHTML::extractStyleBlocks(html);
    ASSERT_EQ(extracted.blocks.size(), blocks);
    EXPECT_EQ(extracted.blocks.last().css, QStringLiteral(".k%1{}").arg(blocks - 1));
    EXPECT_FALSE(extracted.remaining.contains("<style"));

    const QString merged = MergedHTML::merge({html});
    // The input has no newlines, so this counts only the blocks written into the head.
    EXPECT_EQ(merged.count("</style>\n"), blocks);
    EXPECT_TRUE(merged.contains(QStringLiteral("<p class=c1-k%1>").arg(blocks - 1)));
}

} // namespace
