/*
 * Checks how the menu bar's sync line is chosen and worded, first from hand-made inputs and then
 * through a controller. derive() turns a set of inputs into a line whose kind decides the title,
 * detail and image, while lastSyncedText() words the time of the last sync separately. In the last
 * test the inputs come from MenuBarSyncState, which reads a stub engine and a user callback. The
 * controller reaches that state through the syncState service, so a change to the engine or user
 * shows in the next syncLine() call.
 */
#include "MenuBarSyncLine.h"

#include "L10n.h"
#include "MenuBarController.h"
#include "MenuBarSyncState.h"

#include "../../../account/tests/StubSyncEngine.h"

#include <gtest/gtest.h>

using namespace pinora;
using Kind = MenuBarSyncLine::Kind;

namespace {

TEST(SyncLine, TheFirstRuleThatHoldsDecides)
{
    const QDateTime synced = QDateTime::currentDateTime().addSecs(-60);
    struct Case {
        MenuBarSyncLine::Inputs inputs;
        Kind expected;
    };
    // Fields go by position: round running, signed in, issue, auto-sync on, last sync. The checks
    // rank in the order running, signed out, issue, and auto-sync decides only what is left. The
    // third row shows this: it has an issue, yet being signed out wins.
    const Case cases[] = {
        // A running round hides the issue until it ends, signed in or not.
        {{true, true, QStringLiteral("Server error"), true, synced}, Kind::syncing},
        {{true, false, std::nullopt, false, std::nullopt}, Kind::syncing},
        {{false, false, QStringLiteral("Server error"), false, std::nullopt}, Kind::signedOut},
        {{false, true, QStringLiteral("Server error"), true, synced}, Kind::failed},
        {{false, true, std::nullopt, true, synced}, Kind::upToDate},
        {{false, true, std::nullopt, false, synced}, Kind::autoSyncOff},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarSyncLine::derive(c.inputs).kind(), c.expected);
}

TEST(SyncLine, TitlesDetailsAndImages)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Auto-sync on and no issue count as up to date even before the first sync. With no time to
    // show, the detail is absent rather than an empty text.
    const auto neverSynced =
        MenuBarSyncLine::derive({false, true, std::nullopt, true, std::nullopt});
    EXPECT_EQ(neverSynced.title(), l10n::text("sync.status.upToDate"));
    EXPECT_EQ(neverSynced.detail(now), std::nullopt);
    EXPECT_EQ(neverSynced.imageName(), "status.available");

    // The issue text becomes the detail unchanged, so the ampersand must come through neither
    // escaped nor doubled.
    const auto failed =
        MenuBarSyncLine::derive({false, true, QStringLiteral("Tom & Jerry's server"), true, {}});
    EXPECT_EQ(failed.detail(now), QStringLiteral("Tom & Jerry's server"));
    EXPECT_EQ(failed.imageName(), "status.unavailable");

    const auto signedOut = MenuBarSyncLine::derive({false, false, std::nullopt, false, {}});
    EXPECT_EQ(signedOut.title(), l10n::text("menubar.sync.signedOut"));
    EXPECT_EQ(signedOut.detail(now), l10n::text("settings.account.loginFooter"));
}

TEST(SyncLine, TodayShowsTheTimeAloneOtherDaysTheDateToo)
{
    // Both times are fixed, so the result doesn't depend on when the test runs. The calendar day
    // decides, not the hours passed: 14:05 on the 8th is under 28 hours before now, yet it needs
    // its date.
    const QDateTime now(QDate(2026, 3, 9), QTime(18, 0));
    const QString today =
        MenuBarSyncLine::lastSyncedText(QDateTime(QDate(2026, 3, 9), QTime(14, 5)), now);
    const QString yesterday =
        MenuBarSyncLine::lastSyncedText(QDateTime(QDate(2026, 3, 8), QTime(14, 5)), now);
    EXPECT_TRUE(today.contains(QLocale().toString(QTime(14, 5), QLocale::ShortFormat)))
        << qPrintable(today);
    // The month is spelled in English here, so these two checks presume a default locale with
    // English month names.
    EXPECT_FALSE(today.contains("Mar"));
    EXPECT_TRUE(yesterday.contains("Mar 8")) << qPrintable(yesterday);
}

// Another day reads in the locale's own order and hour cycle, not in an English pattern.
TEST(SyncLine, OtherDaysFollowTheLocalesDateAndTimeFormats)
{
    const QDateTime now(QDate(2026, 3, 9), QTime(18, 0));
    const QDateTime synced(QDate(2026, 3, 8), QTime(14, 5));
    struct Case {
        const char* locale;
        QStringList contains;
        QStringList lacks;
    };
    // The texts are matched in pieces because the separators, such as the space before PM, depend
    // on the locale data. The lacking parts catch the wrong hour cycle and the wrong order of day
    // and month.
    const Case cases[] = {
        {"en_US", {"Mar 8", "2:05", "PM"}, {"14:05"}},
        {"de_DE", {"8. M\u00e4rz", "14:05"}, {"PM", "M\u00e4rz 8"}},
    };
    for (const Case& c : cases) {
        const QString text = MenuBarSyncLine::lastSyncedText(synced, now, QLocale(c.locale));
        for (const QString& part : c.contains)
            EXPECT_TRUE(text.contains(part)) << c.locale << ": " << qPrintable(text);
        for (const QString& part : c.lacks)
            EXPECT_FALSE(text.contains(part)) << c.locale << ": " << qPrintable(text);
    }
}

// The controller's line over the engine and the signed-in user the program runs with.
TEST(SyncLine, TheControllerReadsTheEngineAndTheAccount)
{
    pinora::testing::StubSyncEngine engine;
    std::optional<QString> user;
    // The callback captures user by reference, so the assignment below signs someone in without
    // telling the state or the controller.
    MenuBarSyncState state(&engine, [&user] { return user; });
    MenuBarController::Services services;
    services.syncState = [&state] { return state.inputs(); };
    MenuBarController controller(services);

    EXPECT_EQ(controller.syncLine().kind(), Kind::signedOut);
    user = QStringLiteral("user-1");
    EXPECT_EQ(controller.syncLine().kind(), Kind::upToDate);

    struct Case {
        bool syncing;
        bool autoSync;
        std::optional<QString> code;
        Kind expected;
    };
    const Case cases[] = {
        {false, true, QStringLiteral("server_error"), Kind::failed},
        {true, true, QStringLiteral("server_error"), Kind::syncing},
        // Being offline is a state, not a failure.
        {false, true, QStringLiteral("offline"), Kind::upToDate},
        {false, false, QStringLiteral("offline"), Kind::autoSyncOff},
        {false, false, std::nullopt, Kind::autoSyncOff},
    };
    // The rows share one engine, so each sets all three values and inherits nothing from the row
    // before.
    for (const Case& c : cases) {
        engine.syncing = c.syncing;
        engine.setAutoSync(c.autoSync);
        engine.setLastErrorCode(c.code);
        const MenuBarSyncLine line = controller.syncLine();
        EXPECT_EQ(line.kind(), c.expected) << c.code.value_or("none").toStdString();
        if (c.expected == Kind::failed) {
            EXPECT_FALSE(line.message().isEmpty());
        }
    }

    // No engine: nobody syncs, whoever is signed in.
    MenuBarSyncState none(nullptr, [&user] { return user; });
    // The user is still signed in here, so the missing engine alone makes the line read signed
    // out.
    EXPECT_EQ(MenuBarSyncLine::derive(none.inputs()).kind(), Kind::signedOut);
}

} // namespace
