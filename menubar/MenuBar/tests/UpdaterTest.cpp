/*
 * Follows an update check from the bytes of a feed to the menu command that starts it. The parsing
 * tests call the feed functions directly. The others run an UpdateChecker against FeedServer, a
 * small HTTP server on the loopback address, and get results through the present and
 * onPendingUpdateChange callbacks. Server and checker share the test's thread, so nothing arrives
 * unless waitFor() turns the event loop. MainMenuCommands sits on top and mirrors whether the
 * checker can start.
 */
#include "L10n.h"
#include "UpdateChecker.h"
#include "MainMenuCommands.h"
#include "UpdateFeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

TEST(UpdateFeedParsing, OnlyAWellFormedFeedWithAnHttpsPageIsRead)
{
    const auto feed = UpdateFeed::parse(
        R"({"version": "1.4.0", "build": 212, "notes": "https://pinora.app/releases/1.4"})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->version, "1.4.0");
    EXPECT_EQ(feed->build, 212);
    EXPECT_EQ(feed->notes, QUrl("https://pinora.app/releases/1.4"));

    // After the empty input, the wrong root and the broken JSON, each row spoils one field:
    // missing, of the wrong type, malformed, negative, fractional, or a page that isn't https with
    // a host. The script row needs the j delimiter because its text contains a parenthesis
    // followed by a quote, which would end a plain raw string.
    const char* rejected[] = {
        "",
        "[]",
        "{not json",
        R"({"build": 1, "notes": "https://pinora.app/r"})",
        R"({"version": "1.4.0", "notes": "https://pinora.app/r"})",
        R"({"version": "1.4.0", "build": 1})",
        R"({"version": 1.4, "build": 1, "notes": "https://pinora.app/r"})",
        R"({"version": "1.4.0-beta", "build": 1, "notes": "https://pinora.app/r"})",
        R"({"version": "1..4", "build": 1, "notes": "https://pinora.app/r"})",
        R"({"version": "1.4", "build": -1, "notes": "https://pinora.app/r"})",
        R"({"version": "1.4", "build": 1.5, "notes": "https://pinora.app/r"})",
        R"({"version": "1.4", "build": "7", "notes": "https://pinora.app/r"})",
        R"({"version": "1.4", "build": 1, "notes": "http://pinora.app/r"})",
        R"j({"version": "1.4", "build": 1, "notes": "javascript:alert(1)"})j",
        R"({"version": "1.4", "build": 1, "notes": "file:///etc/passwd"})",
        R"({"version": "1.4", "build": 1, "notes": "https://"})",
    };
    for (const char* json : rejected)
        EXPECT_FALSE(UpdateFeed::parse(json)) << json;
    EXPECT_FALSE(UpdateFeed::parse(QByteArray(UpdateFeed::sizeLimit + 1, ' ')));
}

TEST(UpdateFeedParsing, VersionsCompareByNumberThenBuild)
{
    struct Case {
        const char* a;
        qint64 aBuild;
        const char* b;
        qint64 bBuild;
        bool newer;
    };
    // Parts compare as numbers from the left, so 1.10.0 beats 1.9.9 and a build of 99 doesn't help
    // the loser. Missing parts count as zero: 1.4 equals 1.4.0, and only then does build 6 beat 5.
    // An unreadable version on either side is never newer, whatever its build.
    const Case cases[] = {
        {"1.10.0", 1, "1.9.9", 99, true}, {"1.9.9", 99, "1.10.0", 1, false},
        {"2", 0, "1.99.99", 0, true},     {"1.4", 5, "1.4.0", 5, false},
        {"1.4.0", 6, "1.4", 5, true},     {"1.4.0", 5, "1.4.0", 6, false},
        {"1.4.1", 0, "1.4.0.9", 0, true}, {"banana", 9, "1.0", 0, false},
        {"1.0", 9, "dev", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateFeed::isNewer(c.a, c.aBuild, c.b, c.bBuild), c.newer)
            << c.a << "+" << c.aBuild << " vs " << c.b << "+" << c.bBuild;
}

TEST(UpdateFeedParsing, OnlyHttpsFeedsOrLoopbackForTests)
{
    EXPECT_TRUE(UpdateChecker::isAllowedFeed(QUrl("https://updates.pinora.app/feed.json")));
    // Plain http passes for the loopback address, which is what lets the tests below use
    // FeedServer.
    EXPECT_TRUE(UpdateChecker::isAllowedFeed(QUrl("http://127.0.0.1:9/feed.json")));
    EXPECT_FALSE(UpdateChecker::isAllowedFeed(QUrl("http://updates.pinora.app/feed.json")));
    EXPECT_FALSE(UpdateChecker::isAllowedFeed(QUrl("ftp://updates.pinora.app/feed.json")));
    EXPECT_FALSE(UpdateChecker::isAllowedFeed(QUrl()));
}

// Answers every request with one fixed body.
class FeedServer : public QTcpServer {
public:
    explicit FeedServer(QByteArray body) : m_body(std::move(body))
    {
        // No port is given, so the system picks a free one and url() has to ask for it after
        // construction.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is discarded unread, since the answer is the same whatever the
                    // path or headers.
                    socket->readAll();
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Closes only after the pending bytes are written, so the body isn't cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(serverPort()));
    }
    int requests = 0;

private:
    QByteArray m_body;
};

// Pumps events in passes of up to 20 ms until the condition holds or the time runs out. A blocking
// wait would also stop the server, which needs the same event loop. The condition is tested once
// more at the end, so success during the last pass still counts.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(Updater, AScheduledCheckOnlyRemindsAndTheUsersCheckReports)
{
    FeedServer server(R"({"version": "2.0", "build": 3, "notes": "https://pinora.app/r/2.0"})");
    QNetworkAccessManager network;
    int prepared = 0;
    int pendingChanges = 0;
    std::optional<UpdateChecker::CheckResult> shown;
    UpdateChecker updater([&] { ++prepared; }, network,
                       {server.url(), QStringLiteral("1.0"), 1, 0ms, 1h, 10s});
    updater.onPendingUpdateChange = [&] { ++pendingChanges; };
    updater.present = [&](const UpdateChecker::CheckResult& result) { shown = result; };

    updater.start();
    // A second start must not add another check; the request count of 1 below proves it.
    updater.start();
    ASSERT_TRUE(waitFor([&] { return updater.hasPendingUpdate(); }));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(pendingChanges, 1);
    // The scheduled check sets the pending update and signals it, but neither runs the prepare
    // callback nor presents a result.
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(updater.pendingUpdate()->notes, QUrl("https://pinora.app/r/2.0"));

    // The reminder may show before the check has fully ended, so wait until another one can start.
    ASSERT_TRUE(waitFor([&] { return updater.canCheckForUpdates(); }));
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->kind, UpdateChecker::CheckResult::Kind::updateAvailable);
    EXPECT_EQ(prepared, 1);
    // Once the user has been shown the update, the reminder is gone, which is the second pending
    // change after the one that set it.
    EXPECT_FALSE(updater.hasPendingUpdate());
    EXPECT_EQ(pendingChanges, 2);
}

TEST(Updater, NoCheckWithoutAnAllowedFeed)
{
    QNetworkAccessManager network;
    int prepared = 0;
    UpdateChecker updater([&] { ++prepared; }, network,
                       {QUrl("http://updates.example.com/feed.json"), "1.0", 1});
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    // The refused feed stops the check before the prepare callback runs.
    EXPECT_EQ(prepared, 0);
}

// The menu's update command is offered only while a check can start, and says why not.
TEST(Updater, TheMenuCommandFollowsWhetherACheckCanStart)
{
    FeedServer server(R"({"version": "1.0", "build": 1, "notes": "https://pinora.app/r/1.0"})");
    QNetworkAccessManager network;
    UpdateChecker updater([] {}, network, {server.url(), QStringLiteral("1.0"), 1, 0ms, 1h, 10s});
    UpdateChecker unavailable([] {}, network, {QUrl("http://updates.example.com/feed.json"), "1.0", 1});
    std::optional<UpdateChecker::CheckResult> shown;
    updater.present = [&](const UpdateChecker::CheckResult& result) { shown = result; };
    AppActions actions;
    MenuBarPanelActions panel;
    int asked = 0;
    MainMenuCommands::Hooks hooks;
    // The hook counts first and then forwards, so asked tells whether the command let the request
    // through, apart from what the updater did with it.
    hooks.checkForUpdates = [&] {
        ++asked;
        updater.checkForUpdates();
    };
    MainMenuCommands commands(actions, panel, hooks);
    QSignalSpy changes(&commands, &MainMenuCommands::updateCheckChanged);
    // Reads the enabled state and the text together, so each check below covers both.
    const auto state = [&] {
        return std::make_pair(commands.canCheckForUpdates(), commands.updateCheckText());
    };
    using State = std::pair<bool, QString>;
    const QString offered = l10n::text(QStringLiteral("update.check.command"));

    EXPECT_EQ(state(), State(false, l10n::text(QStringLiteral("update.check.unavailable"))));
    commands.setUpdater(&unavailable);
    EXPECT_EQ(state(), State(false, l10n::text(QStringLiteral("update.check.unavailable"))));
    // The command tests availability itself, so calling it while disabled never reaches the hook.
    commands.checkForUpdates();
    EXPECT_EQ(asked, 0);

    commands.setUpdater(&updater);
    EXPECT_EQ(state(), State(true, offered));
    // Drops signals from attaching the updaters, leaving the count below to cover just this check.
    changes.clear();
    commands.checkForUpdates();
    EXPECT_EQ(asked, 1);
    // No events have run since the call, so the running state must be set before checkForUpdates()
    // returns.
    EXPECT_EQ(state(), State(false, l10n::text(QStringLiteral("update.check.running"))));
    EXPECT_EQ(changes.count(), 1);
    // A second ask while the first runs starts nothing.
    commands.checkForUpdates();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    // No events are pumped after the result arrives, so the command must be on offer again by the
    // end of the pass that delivered it.
    EXPECT_EQ(state(), State(true, offered));
    EXPECT_EQ(server.requests, 1);
}

TEST(Updater, AnOlderOrEqualReleaseLeavesNoReminder)
{
    FeedServer server(R"({"version": "1.0", "build": 1, "notes": "https://pinora.app/r/1.0"})");
    QNetworkAccessManager network;
    std::optional<UpdateChecker::CheckResult> shown;
    UpdateChecker updater([] {}, network, {server.url(), QStringLiteral("1.0"), 1, 0ms, 1h, 10s});
    updater.present = [&](const UpdateChecker::CheckResult& result) { shown = result; };
    // A user's check works without start(). The feed offers exactly the installed version and
    // build, which isn't newer, yet the result is still presented so the user gets an answer.
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->kind, UpdateChecker::CheckResult::Kind::upToDate);
    EXPECT_FALSE(updater.hasPendingUpdate());
}

} // namespace
