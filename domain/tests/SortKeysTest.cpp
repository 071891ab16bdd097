/*
 * Checks the sort keys that place cards between their neighbours. A key is a number written with
 * exactly eighteen digits, so that sorting the texts also sorts the numbers. pad writes a key and
 * value reads it back, between finds room for a card next to one or two others, and front makes
 * the key ahead of the first card. When between finds no room or cannot read a key it gives no
 * result, while front stops at zero.
 */
#include "SortKeys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pinora;

namespace {

QString key(qint64 n)
{
    return SortKeys::pad(n);
}

} // namespace

TEST(SortKeys, PadWritesEighteenDigits)
{
    // Negative numbers are written as zero. base is a 1 with seventeen zeros, and maxValue is
    // eighteen nines, the largest number that fits the width.
    EXPECT_EQ(SortKeys::pad(5), QString(17, u'0') + u'5');
    EXPECT_EQ(SortKeys::pad(-1), QString(18, u'0'));
    EXPECT_EQ(SortKeys::pad(std::numeric_limits<qint64>::min()), QString(18, u'0'));
    EXPECT_EQ(SortKeys::pad(SortKeys::base), u'1' + QString(17, u'0'));
    EXPECT_EQ(SortKeys::pad(SortKeys::maxValue), QString(18, u'9'));
}

TEST(SortKeys, ValueReadsOnlyEighteenAsciiDigits)
{
    EXPECT_EQ(SortKeys::value(key(SortKeys::base)), SortKeys::base);
    EXPECT_EQ(SortKeys::value(QString(18, u'0')), 0);
    EXPECT_EQ(SortKeys::value(QString(18, u'9')), SortKeys::maxValue);
    // The entries with a space or a sign are eighteen characters long, so the length alone would
    // not refuse them. Digits of other scripts are refused as well.
    const QString invalid[] = {
        QString(17, u'1'),
        QString(19, u'1'),
        u' ' + QString(17, u'1'),
        u'+' + QString(17, u'1'),
        u'-' + QString(17, u'1'),
        QString(17, u'1') + u'a',
        QString(17, u'1') + QChar(0x0661), // ARABIC-INDIC DIGIT ONE
        QString(17, u'1') + QChar(0xFF11), // FULLWIDTH DIGIT ONE
        QString(17, u'1') + QChar(u'\0'),
        QString(),
    };
    for (const QString& text : invalid) {
        EXPECT_FALSE(SortKeys::value(text)) << text.toStdString();
    }
}

TEST(SortKeys, BetweenCases)
{
    using Opt = std::optional<QString>;
    struct Case {
        const char* name;
        Opt before;
        Opt after;
        Opt expected;
    };
    // With one neighbour the new key lies a step of 1'000'000'000 away; with two it is the
    // midpoint, rounded down, so 1 and 4 give 2. A key before the first card must stay above zero:
    // 1'000'000'001 leaves 1, but 1'000'000'000 leaves no room. An empty text is an unreadable
    // key, not an absent neighbour.
    const Case cases[] = {
        {"empty folder", {}, {}, key(SortKeys::base)},
        {"after base", key(SortKeys::base), {}, key(100'000'001'000'000'000)},
        {"before base", {}, key(SortKeys::base), key(99'999'999'000'000'000)},
        {"before a step", {}, key(1'000'000'000), {}},
        {"before a step and one", {}, key(1'000'000'001), key(1)},
        {"midpoint", key(1), key(3), key(2)},
        {"midpoint leans to before", key(1), key(4), key(2)},
        {"adjacent", key(1), key(2), {}},
        {"equal", key(7), key(7), {}},
        {"wrong order", key(3), key(1), {}},
        {"last room at the end", key(999'999'998'999'999'999), {}, QString(18, u'9')},
        {"no room at the end", key(999'999'999'000'000'000), {}, {}},
        {"unreadable before", QStringLiteral("12"), {}, {}},
        {"unreadable after", {}, QStringLiteral("x"), {}},
        {"unreadable pair", key(1), QString(), {}},
        {"wide range", key(0), key(SortKeys::maxValue), key(499'999'999'999'999'999)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortKeys::between(c.before, c.after), c.expected) << c.name;
    }
}

TEST(SortKeys, FrontRoomBounds)
{
    EXPECT_TRUE(SortKeys::hasFrontRoom(std::nullopt));
    for (qint64 room : {1'000'000'001LL, SortKeys::base, SortKeys::maxValue}) {
        EXPECT_TRUE(SortKeys::hasFrontRoom(room)) << room;
    }
    // Room needs more than one whole step and a number no larger than maxValue;
    // 1'000'000'000'000'000'000 is already one too many.
    for (qint64 noRoom : {1'000'000'000LL, 0LL, -1LL, std::numeric_limits<qint64>::min(),
                          1'000'000'000'000'000'000LL, std::numeric_limits<qint64>::max()}) {
        EXPECT_FALSE(SortKeys::hasFrontRoom(noRoom)) << noRoom;
    }
}

TEST(SortKeys, FrontIsOneStepBeforeTheFirstCardAndFloorsAtZero)
{
    EXPECT_EQ(SortKeys::front(std::nullopt), key(SortKeys::base));
    EXPECT_EQ(SortKeys::front(SortKeys::base), key(99'999'999'000'000'000));
    EXPECT_EQ(SortKeys::front(1'000'000'000), QString(18, u'0'));
    // Taking a step off the smallest qint64 would overflow, so the floor has to apply before the
    // subtraction can wrap.
    EXPECT_EQ(SortKeys::front(std::numeric_limits<qint64>::min()), QString(18, u'0'));
}
