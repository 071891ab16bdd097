#include "HTMLText.h"
#include "RtfReader.h"

#include "TestSupport.h"
#include "UniformType.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString declaration = QStringLiteral("<meta charset=\"utf-8\">");

TEST(HTMLTextTest, DeclaresTheCharsetAfterAnyDoctype)
{
    const struct {
        QString html;
        QString expected;
    } cases[] = {
        {"<b>x</b>", declaration + "<b>x</b>"},
        {"  <!DOCTYPE html><html>é</html>", "  <!DOCTYPE html>" + declaration + "<html>é</html>"},
        {"<!doctype html", declaration + "<!doctype html"},
        {"", declaration},
        {"   ", declaration + "   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLText::utf8Data(c.html), c.expected.toUtf8()) << c.html.toStdString();
}

TEST(HTMLTextTest, ParagraphEscapesAndBreaksLines)
{
    EXPECT_EQ(HTMLText::paragraph("a < b\nc & d \"q\"\r"), "<p>a &lt; b<br>c &amp; d \"q\"\r</p>");
}

TEST(HTMLTextTest, OnlyRichTextTypesConvert)
{
    const QByteArray rtf = R"({\rtf1\ansi hello\par})";
    EXPECT_EQ(HTMLText::fromRichText(rtf, TypeId::html), std::nullopt);
    EXPECT_EQ(HTMLText::fromRichText(rtf, TypeId::rtf), "<p>hello</p>\n");
    EXPECT_EQ(HTMLText::fromRichText("not rtf", TypeId::rtf), std::nullopt);
}

TEST(HTMLTextTest, RtfdPackagesGiveTheirTextDocument)
{
    // A flat package: a header, the file names, then TXT.rtf and an attachment.
    const QByteArray flat = QByteArray("rtfd\0\0\0\0\3\0\0\0TXT.rtf\0image.png\0", 30) +
                            R"({\rtf1\ansi {\b x}\par})" + QByteArray("\x89PNG\0\0", 6);
    EXPECT_EQ(HTMLText::fromRichText(flat, TypeId::flatRtfd), "<p><b>x</b></p>\n");
    EXPECT_EQ(HTMLText::fromRichText(flat, TypeId::rtfd), "<p><b>x</b></p>\n");
    EXPECT_EQ(HTMLText::fromRichText("rtfd without a document", TypeId::rtfd), std::nullopt);
}

TEST(HTMLTextTest, RtfReaderHandlesTheCommonControlWords)
{
    const struct {
        const char* rtf;
        const char* html;
    } cases[] = {
        // Font tables, style sheets and optional destinations leave no text behind.
        {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}{\stylesheet{\s0 Normal;}}{\*\expandedcolortbl;;}A\par B})",
         "<p>A</p>\n<p>B</p>\n"},
        {R"({\rtf1 {\b bold} {\i it}\i0  {\ul u\ulnone n} \b on\b0 off})",
         "<p><b>bold</b> <i>it</i> <u>u</u>n <b>on</b>off</p>\n"},
        {R"({\rtf1 a\line b\tab c})", "<p>a<br>b\tc</p>\n"},
        // Escaped specials are text, and text is escaped for HTML.
        {R"({\rtf1 \{x\} \\ <a & b>})", "<p>{x} \\ &lt;a &amp; b&gt;</p>\n"},
        // \u with its stand-in skipped, \uc changing how many are skipped.
        {R"({\rtf1 caf\u233?s \uc2\u8364\'80\'80 x})", "<p>cafés € x</p>\n"},
        {R"({\rtf1 \uc0\u-10179\u-8704 !})", "<p>\U0001F600!</p>\n"},
        // Hex escapes in the document's code page: cp1252 by default, else \ansicpg.
        {R"({\rtf1\ansi \'93q\'94 \'e9})", "<p>\u201Cq\u201D \u00E9</p>\n"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "<p>\u041F\u0440\u0438</p>\n"},
        {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 red\cf0  plain \cf2 blue})",
         "<p><span style=\"color: #FF0000\">red</span> plain <span style=\"color: "
         "#0000FF\">blue</span></p>\n"},
        {R"({\rtf1 \emdash\ldblquote x\rdblquote\~y})", "<p>\u2014\u201Cx\u201D\u00A0y</p>\n"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "https://a.example"}{\fldrslt link}}})",
         "<p>link</p>\n"},
        {R"({\rtf1 {\pict\pngblip 89504e47} after})", "<p> after</p>\n"},
        {R"({\rtf1 one\par\par two\par})", "<p>one</p>\n<p><br></p>\n<p>two</p>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfReader::toHtml(QByteArray(c.rtf)), QString::fromUtf8(c.html)) << c.rtf;
}

TEST(HTMLTextTest, RtfReaderRefusesWhatIsNotADocument)
{
    EXPECT_EQ(RtfReader::toHtml("plain text"), std::nullopt);
    EXPECT_EQ(RtfReader::toHtml(R"({\rtf1{\fonttbl{\f0 A;}}})"), std::nullopt);
    // Unbalanced or truncated input ends where the bytes end.
    EXPECT_EQ(RtfReader::toHtml(R"({\rtf1 cut off \'4)"), "<p>cut off </p>\n");
    EXPECT_EQ(RtfReader::toHtml(R"({\rtf1 a}} trailing)"), "<p>a</p>\n");
}

TEST(HTMLTextTest, RtfNestedDeeperThanDocumentsIsNotRead)
{
    const auto nested = [](int depth, const QByteArray& inner) {
        return QByteArray("{\\rtf1 ") + QByteArray(depth, '{') + inner + QByteArray(depth, '}') +
               "}";
    };
    // The document's own group counts: 255 more groups are the deepest still read.
    EXPECT_EQ(RtfReader::toHtml(nested(255, "\\b deep")), "<p><b>deep</b></p>\n");
    EXPECT_EQ(RtfReader::toHtml(nested(256, "\\b deep")), std::nullopt);
    // A flood of braces is given up on at the limit instead of being stacked whole.
    EXPECT_EQ(RtfReader::toHtml(QByteArray("{\\rtf1 x") + QByteArray(20 << 20, '{') + "y"),
              std::nullopt);
}

} // namespace
