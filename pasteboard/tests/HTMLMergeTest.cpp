#include "HTMLMerge.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

QString document(const QString& head, const QStringList& bodies)
{
    return "<!DOCTYPE html>\n<html><head>\n" + head + "</head><body>\n" + bodies.join('\n') +
           "\n</body></html>";
}

TEST(MergedHTML, MovesStylesIntoTheHeadAndPrefixesTheirClassesInTheBody)
{
    const QString fragment =
        "<html><head><style type=\"text/css\">.note { color: red }</style>"
        "</head><body class=\"page\"><p class=\"note big\">Hi</p></body></html>";
    EXPECT_EQ(MergedHTML::merge({fragment}),
              document("<style type=\"text/css\">.c1-note { color: red }</style>\n",
                       {"<p class=\"c1-note big\">Hi</p>"}));
}

TEST(MergedHTML, EachFragmentFollowsItsOwnStyles)
{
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

} // namespace
