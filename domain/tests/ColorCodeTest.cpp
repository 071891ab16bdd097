/*
 * Checks the reading of hex colour codes into components from 0 to 1 and the writing of components
 * back as a code. Reading takes several lengths and either letter case, while writing gives
 * upper-case digits and leaves out the alpha of an opaque colour. So a code may come back in
 * another form than it was typed in.
 */
#include "ColorCode.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pinora;
using ColorCode::Components;

TEST(ColorCode, ParsesTheFourForms)
{
    const Components sky{0x2A / 255.0, 0xCC / 255.0, 1.0, 1.0};
    struct Case {
        QString text;
        Components expected;
    };
    // A short form doubles each digit: the alpha 8 in #0008 means 0x88, and 136 / 255 equals 8 /
    // 15. Alpha comes last in the long form too. Fullwidth letters and digits count as hex digits.
    const Case cases[] = {
        {QStringLiteral("#2ACCFF"), sky},
        {QStringLiteral("2accff"), sky},
        {QStringLiteral("  #2ACCFF\n"), sky},
        {QStringLiteral("#2ACCFFFF"), sky},
        {QStringLiteral("#fff"), {1, 1, 1, 1}},
        {QStringLiteral("#0008"), {0, 0, 0, 8 / 15.0}},
        {QStringLiteral("#80402010"), {0x80 / 255.0, 0x40 / 255.0, 0x20 / 255.0, 0x10 / 255.0}},
        {QStringLiteral("#\uFF26\uFF46\uFF10"), {1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        const auto parsed = ColorCode::components(c.text);
        ASSERT_TRUE(parsed) << c.text.toStdString();
        EXPECT_EQ(*parsed, c.expected) << c.text.toStdString();
    }
}

TEST(ColorCode, RejectsOtherTexts)
{
    for (const char* text : {"", "#", "#12345", "#1234567", "#123456789", "#12", "#ggg", "# fff",
                             "##fff", "#ff f", "0xfff", "fff;"}) {
        EXPECT_FALSE(ColorCode::components(QString(QLatin1String(text)))) << text;
    }
    // Only the digits may be fullwidth, not the number sign.
    EXPECT_FALSE(ColorCode::components(u"\uFF03fff"));
    EXPECT_FALSE(ColorCode::components(u"#fe\u0301f"));
    // The explicit length makes the null the third character after the sign, so it must be refused
    // as a digit rather than end the text.
    EXPECT_FALSE(ColorCode::components(QStringView(u"#ff\0", 4)));
}

TEST(ColorCode, FormatsComponents)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double r, g, b, a;
        const char* expected;
    };
    // Values are clamped to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 80, and
    // 0.002 gives 0.51 and so 01. NaN counts as 0, which for alpha means fully transparent.
    const Case cases[] = {
        {0x2A / 255.0, 0xCC / 255.0, 1, 1, "#2ACCFF"},
        {0.5, 0, 0, 1, "#800000"},
        {1.2, -0.1, 0, 1, "#FF0000"},
        {0, 0, 0, 0.5, "#00000080"},
        {0, 0, 0, 1.5, "#000000"},
        {0, 0, 0, 0, "#00000000"},
        {inf, -inf, nan, inf, "#FF0000"},
        {0, 0, 0, nan, "#00000000"},
        {1 / 255.0, 0.9999, 0.002, 1, "#01FF01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorCode::hex(c.r, c.g, c.b, c.a), QLatin1String(c.expected)) << c.expected;
    }
}

TEST(ColorCode, OpaqueEightDigitsFormatBackToSix)
{
    const auto parsed = ColorCode::components(u"#2accffff");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->a, 1.0);
    EXPECT_EQ(ColorCode::hex(parsed->r, parsed->g, parsed->b, parsed->a), u"#2ACCFF");
}
