#include "MacUpdater.h"
#include "UpdateFeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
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
    EXPECT_TRUE(MacUpdater::isAllowedFeed(QUrl("https://updates.pinora.app/feed.json")));
    EXPECT_TRUE(MacUpdater::isAllowedFeed(QUrl("http://127.0.0.1:9/feed.json")));
    EXPECT_FALSE(MacUpdater::isAllowedFeed(QUrl("http://updates.pinora.app/feed.json")));
    EXPECT_FALSE(MacUpdater::isAllowedFeed(QUrl("ftp://updates.pinora.app/feed.json")));
    EXPECT_FALSE(MacUpdater::isAllowedFeed(QUrl()));
}

// Answers every request with one fixed body.
class FeedServer : public QTcpServer {
public:
    explicit FeedServer(QByteArray body) : m_body(std::move(body))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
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
    std::optional<MacUpdater::CheckResult> shown;
    MacUpdater updater([&] { ++prepared; }, network,
                       {server.url(), QStringLiteral("1.0"), 1, 0ms, 1h, 10s});
    updater.onPendingUpdateChange = [&] { ++pendingChanges; };
    updater.present = [&](const MacUpdater::CheckResult& result) { shown = result; };

    updater.start();
    updater.start();
    ASSERT_TRUE(waitFor([&] { return updater.hasPendingUpdate(); }));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(pendingChanges, 1);
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(updater.pendingUpdate()->notes, QUrl("https://pinora.app/r/2.0"));

    ASSERT_TRUE(waitFor([&] { return updater.canCheckForUpdates(); }));
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->kind, MacUpdater::CheckResult::Kind::updateAvailable);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(updater.hasPendingUpdate());
    EXPECT_EQ(pendingChanges, 2);
}

TEST(Updater, NoCheckWithoutAnAllowedFeed)
{
    QNetworkAccessManager network;
    int prepared = 0;
    MacUpdater updater([&] { ++prepared; }, network,
                       {QUrl("http://updates.example.com/feed.json"), "1.0", 1});
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    EXPECT_EQ(prepared, 0);
}

TEST(Updater, AnOlderOrEqualReleaseLeavesNoReminder)
{
    FeedServer server(R"({"version": "1.0", "build": 1, "notes": "https://pinora.app/r/1.0"})");
    QNetworkAccessManager network;
    std::optional<MacUpdater::CheckResult> shown;
    MacUpdater updater([] {}, network, {server.url(), QStringLiteral("1.0"), 1, 0ms, 1h, 10s});
    updater.present = [&](const MacUpdater::CheckResult& result) { shown = result; };
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->kind, MacUpdater::CheckResult::Kind::upToDate);
    EXPECT_FALSE(updater.hasPendingUpdate());
}

} // namespace
