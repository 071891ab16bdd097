#pragma once

#include "UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pinora {

// Update checks against our own feed. A check on the schedule that finds a newer release
// only reminds: `hasPendingUpdate` lights the dot on the tray icon and the notice in the
// panel. A check the user asks for reports what it found through `present`, which shows
// the dialog whose button opens the release page. Nothing is downloaded, installed or run.
// GUI thread only.
class UpdateChecker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program has one updater.")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool isStarted READ isStarted NOTIFY isStartedChanged)
    Q_PROPERTY(bool hasPendingUpdate READ hasPendingUpdate NOTIFY hasPendingUpdateChanged)
public:
    struct Options {
        QUrl feed;
        QString currentVersion;
        qint64 currentBuild = 0;
        std::chrono::milliseconds firstCheck{std::chrono::minutes(1)};
        std::chrono::milliseconds interval{std::chrono::hours(24)};
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    };

    // What a check the user asked for found.
    struct CheckResult {
        enum class Kind { updateAvailable, upToDate, failed };
        Kind kind = Kind::failed;
        std::optional<UpdateFeed> feed;
    };

    // The feed address must be https (http only to this machine, for tests); with any
    // other address no check is ever possible.
    UpdateChecker(std::function<void()> prepareForPresentation, QNetworkAccessManager& network,
               Options options, QObject* parent = nullptr);
    ~UpdateChecker() override;

    bool canCheckForUpdates() const { return m_canCheck; }
    // Whether this program checks at all: false without an allowed feed.
    bool offersChecks() const { return isAllowedFeed(m_options.feed); }
    bool isStarted() const { return m_started; }
    bool hasPendingUpdate() const { return m_pending; }
    // The release the reminder is about.
    const std::optional<UpdateFeed>& pendingUpdate() const { return m_pendingFeed; }

    // Called after `hasPendingUpdate` changed.
    std::function<void()> onPendingUpdateChange;
    // Shows the outcome of a check the user asked for.
    std::function<void(const CheckResult&)> present;

    // Starts the schedule, once.
    void start();
    // A check the user asked for, when one is possible.
    Q_INVOKABLE void checkForUpdates();
    // The user looked at the waiting update: the reminder goes.
    void dismissReminder();

    static bool isAllowedFeed(const QUrl& url);

signals:
    void canCheckForUpdatesChanged();
    void isStartedChanged();
    void hasPendingUpdateChanged();

private:
    void runCheck(bool userInitiated);
    void finish(QNetworkReply* reply, bool userInitiated);
    void setCanCheck(bool can);
    void setPending(bool pending);

    std::function<void()> m_prepareForPresentation;
    QPointer<QNetworkAccessManager> m_network;
    Options m_options;
    QTimer m_schedule;
    QPointer<QNetworkReply> m_reply;
    bool m_canCheck = false;
    bool m_started = false;
    bool m_pending = false;
    std::optional<UpdateFeed> m_pendingFeed;
};

} // namespace pinora
