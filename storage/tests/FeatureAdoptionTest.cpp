/*
 * Tests the small record of which features a person has used, kept as booleans and dates in a
 * DefaultsSuite. Most tests pass in a fresh in-memory suite that counts writes, which shows both
 * the stored value and whether a repeated call wrote anything. Milestones are written once, the
 * keyboard date changes once a day, and the share date changes with each save.
 */
#include "FeatureAdoption.h"

#include "DefaultsSuite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace pinora {
namespace {

using FeatureAdoption::Milestone;

// A suite in memory that counts every write, also one of an equal value.
class CountingSuite final : public DefaultsSuite {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    int writes = 0;

protected:
    // Counts before storing and without comparing, so a constant count proves that FeatureAdoption
    // itself held back the repeated write.
    bool write(const QString& key, const QVariant& value) override
    {
        ++writes;
        m_values.insert(key, value);
        return true;
    }

private:
    QVariantMap m_values;
};

// The second record must find the mark and leave the suite alone, so the write count stays at 1.
// Only the recorded milestone reads as reached.
TEST(FeatureAdoption, RecordsAMilestoneOnce)
{
    CountingSuite suite;
    EXPECT_TRUE(FeatureAdoption::reachedMilestones(suite).isEmpty());

    FeatureAdoption::record(Milestone::paste, suite);
    EXPECT_EQ(suite.boolValue(QStringLiteral("adoption.paste")), true);
    EXPECT_EQ(suite.writes, 1);

    FeatureAdoption::record(Milestone::paste, suite);
    EXPECT_EQ(suite.writes, 1);
    EXPECT_TRUE(FeatureAdoption::has(Milestone::paste, suite));
    EXPECT_FALSE(FeatureAdoption::has(Milestone::menuBarPanel, suite));
    EXPECT_EQ(FeatureAdoption::reachedMilestones(suite), QSet<Milestone>{Milestone::paste});
}

// The text "true" is not accepted as a boolean. As the milestone then counts as not reached,
// recording it replaces the text with a real one.
TEST(FeatureAdoption, MilestoneKeyThatHoldsNoBooleanReadsAsNotReached)
{
    CountingSuite suite;
    suite.setString(FeatureAdoption::key(Milestone::search), QStringLiteral("true"));
    EXPECT_FALSE(FeatureAdoption::has(Milestone::search, suite));
    FeatureAdoption::record(Milestone::search, suite);
    EXPECT_EQ(suite.boolValue(QStringLiteral("adoption.search")), true);
}

// These names are stored, so they must match exactly: other capitals, a leading space or an empty
// name give nullopt.
TEST(FeatureAdoption, RawValuesRoundTripExactly)
{
    for (Milestone milestone : FeatureAdoption::allMilestones)
        EXPECT_EQ(FeatureAdoption::milestoneFromRawValue(FeatureAdoption::rawValue(milestone)),
                  milestone);
    EXPECT_EQ(FeatureAdoption::key(Milestone::menuBarPanel),
              QStringLiteral("adoption.menuBarPanel"));
    for (const char* wrong : {"Paste", "multipaste", "menubarPanel", " paste", ""})
        EXPECT_EQ(FeatureAdoption::milestoneFromRawValue(QString::fromLatin1(wrong)), std::nullopt)
            << wrong;
}

// Seventeen milestones fill indexes 0 to 16, and the two dates follow at 17 and 18, which makes 19
// keys.
TEST(FeatureAdoption, StoredKeysListEveryKeyWithTheDatesLast)
{
    const QStringList keys = FeatureAdoption::storedKeys();
    ASSERT_EQ(keys.size(), 19);
    EXPECT_EQ(keys.first(), QStringLiteral("adoption.paste"));
    EXPECT_EQ(keys[16], QStringLiteral("adoption.imageCard"));
    EXPECT_EQ(keys[17], QStringLiteral("adoption.keyboardSeenAt"));
    EXPECT_EQ(keys[18], QStringLiteral("adoption.shareSavedAt"));
}

// Built in the system time zone, so that two hours of one day here also fall on one day for the
// code under test.
QDateTime local(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), QTimeZone::systemTimeZone());
}

// On March 4 the use at 22:00 leaves the 9:00 date in place and writes nothing. The use on March 5
// at 8:00 starts a new day and replaces it.
TEST(FeatureAdoption, KeyboardSeenKeepsTheFirstUseOfTheLatestDay)
{
    CountingSuite suite;
    EXPECT_FALSE(FeatureAdoption::hasUsedKeyboard(suite));

    FeatureAdoption::recordKeyboardSeen(suite, local(4, 9));
    FeatureAdoption::recordKeyboardSeen(suite, local(4, 22));
    EXPECT_EQ(suite.date(FeatureAdoption::keyboardSeenAtKey), local(4, 9));
    EXPECT_EQ(suite.writes, 1);
    EXPECT_TRUE(FeatureAdoption::hasUsedKeyboard(suite));

    FeatureAdoption::recordKeyboardSeen(suite, local(5, 8));
    EXPECT_EQ(suite.date(FeatureAdoption::keyboardSeenAtKey), local(5, 8));
}

// A date kept as text does not count as a date, so it must not block the first real mark.
TEST(FeatureAdoption, KeyboardSeenReplacesAValueThatIsNoDate)
{
    CountingSuite suite;
    suite.setString(FeatureAdoption::keyboardSeenAtKey, QStringLiteral("2024-03-04"));
    EXPECT_FALSE(FeatureAdoption::hasUsedKeyboard(suite));

    FeatureAdoption::recordKeyboardSeen(suite, local(4, 9));
    EXPECT_EQ(suite.date(FeatureAdoption::keyboardSeenAtKey), local(4, 9));
    EXPECT_TRUE(FeatureAdoption::hasUsedKeyboard(suite));
}

// Unlike the keyboard mark, a second save on the same day moves the date, here from 9:00 to 10:00.
TEST(FeatureAdoption, ShareSavedKeepsTheLatestSave)
{
    CountingSuite suite;
    EXPECT_FALSE(FeatureAdoption::hasUsedShare(suite));
    FeatureAdoption::recordShareSaved(suite, local(4, 9));
    FeatureAdoption::recordShareSaved(suite, local(4, 10));
    EXPECT_EQ(suite.date(FeatureAdoption::shareSavedAtKey), local(4, 10));
    EXPECT_TRUE(FeatureAdoption::hasUsedShare(suite));
}

// Leaves out the suite and the time, so that writing and reading must agree on the same default
// suite.
TEST(FeatureAdoption, ExtensionMarksReachTheSharedSuite)
{
    FeatureAdoption::recordShareSaved();
    FeatureAdoption::recordKeyboardSeen();
    EXPECT_TRUE(FeatureAdoption::hasUsedShare());
    EXPECT_TRUE(FeatureAdoption::hasUsedKeyboard());
}

} // namespace
} // namespace pinora
