/*
 * Fetches the update feed on a timer or on request, one request at a time, and routes the outcome
 * by who asked. Both paths meet in runCheck(), which sends the request, and finish(), which parses
 * the reply and compares it with the current version and build. A scheduled check can only raise
 * the reminder, while a requested one clears it and hands the result to present. The reply pointer
 * and the can-check flag change together around each request, and start() has to be called for the
 * schedule to run.
 */
#include "UpdateChecker.h"

#include "Log.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pinora {

bool UpdateChecker::isAllowedFeed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

UpdateChecker::UpdateChecker(std::function<void()> prepareForPresentation, QNetworkAccessManager& network,
                       Options options, QObject* parent)
    : QObject(parent), m_prepareForPresentation(std::move(prepareForPresentation)),
      m_network(&network), m_options(std::move(options))
{
    m_canCheck = isAllowedFeed(m_options.feed);
    m_schedule.setSingleShot(true);
    // The timer is single-shot and rearmed here, which lets the first delay differ from the later
    // interval. It is rearmed before the check, so a check that returns early or fails does not
    // end the schedule.
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        m_schedule.start(m_options.interval);
        runCheck(false);
    });
}

UpdateChecker::~UpdateChecker()
{
    if (m_reply)
        m_reply->abort();
}

void UpdateChecker::start()
{
    if (m_started)
        return;
    m_started = true;
    emit isStartedChanged();
    if (isAllowedFeed(m_options.feed))
        m_schedule.start(m_options.firstCheck);
}

void UpdateChecker::checkForUpdates()
{
    // This is also false while a request is running, so asking again during a check does nothing.
    if (!m_canCheck)
        return;
    if (m_prepareForPresentation)
        m_prepareForPresentation();
    runCheck(true);
}

void UpdateChecker::dismissReminder()
{
    // Only the flag drops; the stored feed stays readable through pendingUpdate().
    setPending(false);
}

void UpdateChecker::runCheck(bool userInitiated)
{
    // One request at a time; a scheduled check during the user's waits for the next turn.
    if (m_reply || !m_network || !isAllowedFeed(m_options.feed))
        return;
    QNetworkRequest request(m_options.feed);
    // Redirects are followed only within the feed's own origin, so the address check above cannot
    // be sidestepped by a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(m_options.timeout.count()));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    setCanCheck(false);
    // A feed is a few hundred bytes; anything past the limit is not ours.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server announces no length, so the bytes received are tested as
        // well.
        if (received > UpdateFeed::sizeLimit || total > UpdateFeed::sizeLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, userInitiated] { finish(reply, userInitiated); });
}

void UpdateChecker::finish(QNetworkReply* reply, bool userInitiated)
{
    // Deletion is deferred because this runs inside the reply's own finished signal.
    reply->deleteLater();
    // Cleared before the flag is announced, so a listener that starts a new check at once is not
    // turned away by the old reply.
    m_reply = nullptr;
    setCanCheck(isAllowedFeed(m_options.feed));
    std::optional<UpdateFeed> feed;
    // Reading one byte past the limit lets parse() see that a feed is too large and reject it,
    // rather than parse a cut-off piece.
    if (reply->error() == QNetworkReply::NoError)
        feed = UpdateFeed::parse(reply->read(UpdateFeed::sizeLimit + 1));
    CheckResult result;
    if (!feed) {
        qCWarning(log::app(), "update check failed: %s",
                  reply->error() == QNetworkReply::NoError ? "unreadable feed"
                                                           : qPrintable(reply->errorString()));
    } else if (UpdateFeed::isNewer(feed->version, feed->build, m_options.currentVersion,
                                   m_options.currentBuild)) {
        result = {CheckResult::Kind::updateAvailable, feed};
    } else {
        result = {CheckResult::Kind::upToDate, feed};
    }
    // A scheduled check that fails or finds nothing newer leaves an earlier reminder standing.
    if (!userInitiated) {
        if (result.kind == CheckResult::Kind::updateAvailable) {
            // Stored before the flag changes, so whoever is notified finds the release already
            // there.
            m_pendingFeed = feed;
            setPending(true);
        }
        return;
    }
    // The user sees the outcome now, so no reminder is left behind.
    setPending(false);
    if (present)
        present(result);
}

void UpdateChecker::setCanCheck(bool can)
{
    if (can == m_canCheck)
        return;
    m_canCheck = can;
    emit canCheckForUpdatesChanged();
}

void UpdateChecker::setPending(bool pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    emit hasPendingUpdateChanged();
    if (onPendingUpdateChange)
        onPendingUpdateChange();
}

} // namespace pinora
