/*
 * Checks how dates are turned into RFC 3339 text and back. The writer gives UTC with three
 * fraction digits and "Z"; the reader takes more forms but refuses a date that the writer could
 * not spell again. That shared range, years 1 to 9999 in UTC, is what makes a round trip hold.
 */
#include "RFC3339.h"
#include "StrictJson.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}
} // namespace

TEST(RFC3339, WritesUTCWithMillisecondsAndZ)
{
    EXPECT_EQ(RFC3339::string(utc(2025, 1, 1)), QStringLiteral("2025-01-01T00:00:00.000Z"));
    // The offset is 7200 seconds, two hours, so 14:30:05.007 is written as 12:30:05.007.
    const QDateTime berlin(QDate(2025, 6, 1), QTime(14, 30, 5, 7), Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(RFC3339::string(berlin), QStringLiteral("2025-06-01T12:30:05.007Z"));
}

TEST(RFC3339, ReadsWithAndWithoutFraction)
{
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // Fractions are cut to milliseconds: ".5" is 500 ms and ".123456" is 123 ms. An offset is
    // taken off to reach UTC, so 23:59:59-00:01 would land in year 10000 and is refused. The date
    // as written must be valid as well: 0000-12-31T23:00:00-02:00 falls in year 1 in UTC, but
    // QDate has no year 0.
    const Case cases[] = {
        {"2025-01-01T00:00:00Z", utc(2025, 1, 1)},
        {"2025-01-01T00:00:00.000Z", utc(2025, 1, 1)},
        {"2025-01-01T00:00:00.5Z", utc(2025, 1, 1, 0, 0, 0, 500)},
        {"2025-01-01T00:00:00.123456Z", utc(2025, 1, 1, 0, 0, 0, 123)},
        {"2025-01-01T02:00:00+02:00", utc(2025, 1, 1)},
        {"2024-12-31T19:00:00.000-05:00", utc(2025, 1, 1)},
        {"9999-12-31T23:59:59Z", utc(9999, 12, 31, 23, 59, 59)},
        {"9999-12-31T23:59:59+00:01", utc(9999, 12, 31, 23, 58, 59)},
        {"0001-01-01T00:00:00Z", utc(1, 1, 1)},
        {"0001-01-01T00:01:00+00:01", utc(1, 1, 1)},
        // Readable as written, but their UTC form leaves the years the writer can spell.
        {"9999-12-31T23:59:59-00:01", std::nullopt},
        // Digits of other scripts are not digits here.
        {"2025-01-01T\u0660\u0660:00:00Z", std::nullopt},
        {"\uff12\uff10\uff12\uff15-01-01T00:00:00Z", std::nullopt},
        {"0001-01-01T00:00:00+00:01", std::nullopt},
        {"0000-12-31T23:00:00-02:00", std::nullopt},
        {"2025-01-01", std::nullopt},
        {"2025-01-01T00:00:00", std::nullopt},
        {"2025-01-01 00:00:00Z", std::nullopt},
        {"2025-02-30T00:00:00Z", std::nullopt},
        {"2025-01-01T24:00:00Z", std::nullopt},
        {"2025-01-01T00:00:00.Z", std::nullopt},
        {" 2025-01-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    // QDateTime equality compares the moment and not the offset it is expressed in. Reading the
    // text as UTF-8 keeps the digits of other scripts intact.
    for (const auto& c : cases)
        EXPECT_EQ(RFC3339::date(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(RFC3339, ReaderNamesTheBadText)
{
    auto result = json::decode([] { return RFC3339::read(QJsonValue("2025-01-01"), "createdAt"); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, json::DecodeError::Kind::dataCorrupted);
    EXPECT_EQ(result.error().message, QStringLiteral("bad RFC3339 date: 2025-01-01"));

    // A value that is not a string is a type error, kept apart from a string that holds no date.
    auto number = json::decode([] { return RFC3339::read(QJsonValue(5), "createdAt"); });
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().kind, json::DecodeError::Kind::typeMismatch);
}

TEST(RFC3339, EveryDateReadIsWrittenInAFormTheReaderTakes)
{
    // The first two lie at the edges of the range, but their offsets move them inwards:
    // 09:59:59.999 on the last day and 14:00 on the first.
    for (const char* text : {"9999-12-31T23:59:59.999+14:00", "0001-01-01T00:00:00-14:00",
                             "2025-06-01T12:30:05.007+05:45"}) {
        const auto date = RFC3339::date(QString::fromLatin1(text));
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(RFC3339::date(RFC3339::string(*date)), date) << text;
    }
}

TEST(RFC3339, WirePrecisionIsStable)
{
    const QDateTime date = utc(2025, 3, 4, 5, 6, 7, 891);
    // Applying it again changes nothing, so a date that has been through it can be compared with
    // one that came back from the wire.
    const QDateTime once = RFC3339::atWirePrecision(date);
    EXPECT_EQ(RFC3339::string(once), RFC3339::string(date));
    EXPECT_EQ(RFC3339::atWirePrecision(once), once);
    EXPECT_EQ(once.timeSpec(), Qt::UTC);
}
