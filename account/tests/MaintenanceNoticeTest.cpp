/*
 * Checks the maintenance sentence and the notice that draws it from the app's config store. The
 * first fixture fixes the text table and the current time, so sentences can be compared word for
 * word in several locales. The second builds a store over a fetch that the test can count, answer
 * and hold back, and observes it through MaintenanceNotice.
 */
#include "MaintenanceNotice.h"
#include "AppConfigStore.h"
#include "L10n.h"
#include "MaintenanceMessage.h"
#include "ManualSyncClock.h"
#include "SuspendedWaiters.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Plain sentences, so a test sees exactly what was put into the placeholder.
class MaintenanceSentence : public ::testing::Test {
protected:
    void SetUp() override
    {
        l10n::setTable({{"sync.maintenance", "down"}, {"sync.maintenance.until %@", "until %@"}});
    }
    void TearDown() override { l10n::setTable({}); }

    // Mid-morning, local time, so "later today" and "earlier today" both exist.
    const QDateTime now{QDate(2026, 12, 16), QTime(9, 15)};
};

// ICU writes a narrow no-break space before the day period in English.
QString plainSpaces(QString text)
{
    // With both special spaces made plain, the expected texts can be typed with an ordinary space,
    // as in "2:30 PM".
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

} // namespace

TEST_F(MaintenanceSentence, WithoutAnEndItIsThePlainSentence)
{
    EXPECT_EQ(MaintenanceMessage::text(std::nullopt, QLocale("en_US"), now), "down");
    // An invalid QDateTime counts as no end, the same as nullopt.
    EXPECT_EQ(MaintenanceMessage::text(QDateTime(), QLocale("en_US"), now), "down");
    EXPECT_EQ(MaintenanceMessage::text(std::nullopt), "down");
}

TEST_F(MaintenanceSentence, TodayShowsTheTimeAndAnotherDayTheDateInTheLocalesOwnForm)
{
    const QDateTime laterToday(QDate(2026, 12, 16), QTime(14, 30, 45));
    const QDateTime earlierToday(QDate(2026, 12, 16), QTime(8, 5));
    const QDateTime tomorrow(QDate(2026, 12, 17), QTime(9, 0));
    const QDateTime nextYear(QDate(2027, 1, 5), QTime(21, 0));
    const QDateTime yesterday(QDate(2026, 12, 15), QTime(23, 59, 59));
    // The calendar day decides, not whether the end is past: 8:05 is over at 9:15 yet shows only
    // its time, while yesterday shows its date. Seconds are cut, not rounded, so 23:59:59 reads
    // 11:59 PM, and the year is left out even for January 2027.
    const struct {
        const char* locale;
        QDateTime end;
        const char* expected;
    } cases[] = {
        {"en_US", laterToday, "until 2:30 PM"},         {"en_US", earlierToday, "until 8:05 AM"},
        {"en_US", tomorrow, "until Dec 17, 9:00 AM"},   {"en_US", nextYear, "until Jan 5, 9:00 PM"},
        {"en_US", yesterday, "until Dec 15, 11:59 PM"}, {"en_GB", laterToday, "until 14:30"},
        {"en_GB", nextYear, "until 5 Jan, 21:00"},      {"de_DE", laterToday, "until 14:30"},
        {"de_DE", tomorrow, "until 17. Dez., 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.end.toString(Qt::ISODate).toStdString());
        // The end arrives in UTC from the backend and is shown in local time.
        EXPECT_EQ(plainSpaces(MaintenanceMessage::text(c.end.toUTC(), QLocale(c.locale), now)),
                  QString::fromUtf8(c.expected));
    }
}

namespace {

class NoticeOverStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        l10n::setTable({{"sync.maintenance", "down"}, {"sync.maintenance.until %@", "until %@"}});
        store = std::make_shared<AppConfigStore>(
            [this]() -> QCoro::Task<BackendResult<AppConfigDTO>> {
                ++fetches;
                // The answer is copied after this wait, so a held fetch returns what the test has
                // set by the time it resumes.
                co_await gate.until(holding);
                co_return answer;
            },
            QVariant(QStringLiteral("1")), std::make_shared<ManualSyncClock>());
    }
    void TearDown() override { l10n::setTable({}); }

    SuspendedWaiters gate;
    bool holding = false;
    int fetches = 0;
    AppConfigDTO answer;
    std::shared_ptr<AppConfigStore> store;
};

} // namespace

TEST_F(NoticeOverStore, ReadsTheStoreAtEveryCallAndTellsOfChanges)
{
    const MaintenanceNotice notice = MaintenanceNotice::over(store);
    QObject context;
    int changes = 0;
    notice.observe(&context, [&] { ++changes; });
    EXPECT_FALSE(notice.isActive());
    EXPECT_EQ(notice.message(), "down");

    // The store looks afresh when told of maintenance; the backend agrees.
    const QDateTime end = QDateTime::currentDateTime().addDays(3);
    // The answer must be ready before reportMaintenance, whose fetch reads it. Nothing is held
    // here, so the results can be checked right after the call.
    answer.maintenance.enabled = true;
    answer.maintenance.estimatedEndAt = end;
    store->reportMaintenance(end);
    EXPECT_TRUE(notice.isActive());
    EXPECT_EQ(notice.message(), MaintenanceMessage::text(end));
    // Rules out that both sides of the comparison above are merely the plain sentence.
    EXPECT_NE(notice.message(), "down");
    EXPECT_EQ(changes, 2);
}

TEST_F(NoticeOverStore, RefreshReturnsWhenTheStoresFetchEndsAndKeepsTheStoreAlive)
{
    holding = true;
    auto done = std::make_shared<bool>(false);
    {
        const MaintenanceNotice notice = MaintenanceNotice::over(store);
        // The lambda captures nothing: values passed as parameters live in the coroutine frame,
        // while captures would vanish with the temporary lambda at the first suspension.
        [](MaintenanceNotice notice, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            auto refresh = notice.refresh();
            co_await refresh;
            *done = true;
        }(notice, done);
    }
    std::weak_ptr<AppConfigStore> watched = store;
    // The fixture's reference is gone and the outer notice has left its scope, so only the refresh
    // still waiting can keep the store alive.
    store.reset();
    ASSERT_FALSE(watched.expired());
    EXPECT_FALSE(*done);

    answer.maintenance.enabled = true;
    holding = false;
    gate.resumeAll();
    // Resuming runs the fetch and the refresh to their end within the call, so no event loop is
    // needed.
    EXPECT_TRUE(*done);
    EXPECT_EQ(fetches, 1);
}
