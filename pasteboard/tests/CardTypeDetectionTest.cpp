/*
 * Checks how a text is sorted into link, colour or plain text, and which type identifier stands
 * for each clip type by default. The functions are called directly and the tests share no state,
 * so they can run in any order.
 */
#include "CardTypeDetection.h"

#include "TestSupport.h"
#include "UniformType.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::ClipboardService;

namespace {

TEST(CardTypeDetectionTest, TypesTexts)
{
    // Surrounding whitespace and letter case do not count. Digits alone make no short colour even
    // after a hash: #123 is text, #a12 a colour. Without a hash, abc passes and a12 does not,
    // whereas six hex digits pass even when all are numerals.
    const struct {
        QString text;
        ClipType type;
    } cases[] = {
        {"https://example.com/a/b?c=1", ClipType::link},
        {"  HTTPS://EXAMPLE.COM/path\n", ClipType::link},
        {"http://localhost:8080", ClipType::link},
        {"ftp://example.com/file", ClipType::text},
        {"https:/path-only", ClipType::text},
        {"mailto:someone@example.com", ClipType::text},
        {"see https://example.com", ClipType::text},
        {"#ABC", ClipType::color},
        {" #2accff80 ", ClipType::color},
        {"#123", ClipType::text},
        {"1234", ClipType::text},
        {"abc", ClipType::color},
        {"a12", ClipType::text},
        {"#a12", ClipType::color},
        {"12345f", ClipType::color},
        {"123456", ClipType::color},
        {"#12345", ClipType::text},
        {"hello world", ClipType::text},
        {"", ClipType::text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectType(c.text), c.type) << c.text.toStdString();
}

TEST(CardTypeDetectionTest, LongTextsAreTextWhateverTheyLookLike)
{
    // The prefix is 20 characters, so the whole is exactly 65,536 and still a link; one more turns
    // it into text.
    const QString atLimit = "https://example.com/" + QString(65'536 - 20, 'a');
    EXPECT_EQ(detectType(atLimit), ClipType::link);
    EXPECT_EQ(detectType(atLimit + "a"), ClipType::text);
}

TEST(CardTypeDetectionTest, DefaultTypeIdentifiers)
{
    EXPECT_EQ(defaultUTI(ClipType::color), TypeId::utf8PlainText);
    EXPECT_EQ(defaultUTI(ClipType::text), TypeId::utf8PlainText);
    EXPECT_EQ(defaultUTI(ClipType::link), TypeId::url);
    EXPECT_EQ(defaultUTI(ClipType::richText), TypeId::html);
    EXPECT_EQ(defaultUTI(ClipType::image), TypeId::png);
    EXPECT_EQ(defaultUTI(ClipType::other), TypeId::data);
}

} // namespace
