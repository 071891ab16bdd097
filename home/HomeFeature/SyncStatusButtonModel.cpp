/*
 * Derives all that the button shows from the flow, its engine state, its request gate and its
 * status reporting, and keeps little state itself. Signals from those four lead to update(), which
 * compares a snapshot of the shown values with the last one and emits one shared signal if they
 * differ. A new end of sync, a new flow or a new clock goes through restartSuccessMark() first,
 * which sets the timed success flag and then calls update().
 */
#include "SyncStatusButtonModel.h"

#include "L10n.h"
#include "SyncEngineState.h"
#include "SyncRequestGate.h"
#include "SyncStatusReporting.h"

namespace pinora {

SyncStatusButtonModel::SyncStatusButtonModel(QObject* parent)
    : QObject(parent), m_wallNow([] { return QDateTime::currentDateTimeUtc(); })
{
    m_successTimer.setSingleShot(true);
    // QTimer waits on the monotonic clock, so a wall clock moved meanwhile cannot stretch
    // the mark.
    m_successTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_successTimer, &QTimer::timeout, this, [this] {
        m_hasRecentSuccess = false;
        update();
    });
    // The first snapshot is the baseline for update(); with an empty list here, the first call
    // would report a change even if nothing had changed.
    m_lastShown = shown();
}

void SyncStatusButtonModel::setFlow(ManualSyncFlow* flow)
{
    if (m_flow == flow)
        return;
    // The old flow may live on after it is replaced, and its signals would otherwise keep
    // refreshing this model.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_flow = flow;
    if (flow) {
        const auto follow = [this] { update(); };
        SyncEngineState& engine = flow->sync();
        m_connections << connect(flow, &ManualSyncFlow::buttonStateChanged, this, follow)
                      << connect(&engine, &SyncEngineState::isSyncingChanged, this, follow)
                      << connect(&engine, &SyncEngineState::isResettingChanged, this, follow)
                      << connect(&engine, &SyncEngineState::lastErrorCodeChanged, this, follow)
                      << connect(&engine, &SyncEngineState::lastSyncedAtChanged, this,
                                 [this] { restartSuccessMark(); })
                      << connect(&flow->requests(), &SyncRequestGate::isRunningChanged, this,
                                 follow)
                      << connect(&flow->status(), &SyncStatusReporting::changed, this, follow);
    }
    emit flowChanged();
    // This also runs for a null flow: it stops the old countdown, clears the mark and refreshes
    // the values through update().
    restartSuccessMark();
}

void SyncStatusButtonModel::setWallClock(std::function<QDateTime()> now)
{
    m_wallNow = std::move(now);
    restartSuccessMark();
}

bool SyncStatusButtonModel::busy() const
{
    // The gate counts as well as the engine, so the button is busy from the moment a request
    // begins, even while the engine is not syncing yet.
    return m_flow && (m_flow->sync().isSyncing() || m_flow->requests().isRunning());
}

bool SyncStatusButtonModel::isResetting() const
{
    return m_flow && m_flow->sync().isResetting();
}

bool SyncStatusButtonModel::hasIssue() const
{
    return m_flow && m_flow->status().hasIssue();
}

bool SyncStatusButtonModel::showsRecentSuccess() const
{
    // The timed flag alone is not enough: an error, an issue, a reset or the sign-in state hides
    // the mark while its countdown goes on. If the obstacle goes away within the five seconds, the
    // mark shows for the time left.
    return m_flow && m_hasRecentSuccess && !m_flow->sync().lastErrorCode() && !hasIssue() &&
           !isResetting() && m_flow->buttonState() != ManualSyncFlow::ButtonState::SignIn;
}

SyncStatusButtonModel::Badge SyncStatusButtonModel::badge() const
{
    // Busy is tested first, so an issue left from an earlier round shows no error badge while a
    // new round runs; after that an issue outranks a success.
    if (busy())
        return Badge::None;
    if (hasIssue())
        return Badge::Error;
    return showsRecentSuccess() ? Badge::Success : Badge::None;
}

QString SyncStatusButtonModel::label() const
{
    // Without a flow the button reads as idle, so it still has a label.
    const auto state = m_flow ? m_flow->buttonState() : ManualSyncFlow::ButtonState::Idle;
    switch (state) {
    case ManualSyncFlow::ButtonState::Syncing:
        return l10n::text(QStringLiteral("sync.status.syncing"));
    case ManualSyncFlow::ButtonState::Checking:
        return l10n::text(QStringLiteral("sync.status.checking"));
    case ManualSyncFlow::ButtonState::SignIn:
        return l10n::text(QStringLiteral("a11y.sync.login"));
    case ManualSyncFlow::ButtonState::Retry:
        return l10n::text(QStringLiteral("a11y.sync.retry"));
    case ManualSyncFlow::ButtonState::Idle:
        break;
    }
    return l10n::text(QStringLiteral("a11y.sync"));
}

QString SyncStatusButtonModel::value() const
{
    if (busy())
        return QString();
    if (hasIssue())
        return l10n::text(QStringLiteral("sync.status.failed"));
    if (showsRecentSuccess())
        return l10n::text(QStringLiteral("sync.status.upToDate"));
    return QString();
}

QString SyncStatusButtonModel::tooltip() const
{
    if (!hasIssue())
        return label();
    return l10n::format(QStringLiteral("sync.status.tooltip %@ %@"),
                        {label(), l10n::text(QStringLiteral("sync.status.detailsHint"))});
}

QString SyncStatusButtonModel::hint() const
{
    return hasIssue() ? l10n::text(QStringLiteral("sync.status.detailsHint")) : QString();
}

QString SyncStatusButtonModel::detailsTitle() const
{
    // A running round hides the outcome of the last one. After that the title depends on
    // issueCode(), as detailsShowsIssue() does, and not on hasIssue(), which governs the badge.
    if (busy())
        return l10n::text(QStringLiteral("sync.status.syncing"));
    if (!m_flow || !m_flow->status().issueCode())
        return l10n::text(QStringLiteral("sync.status.upToDate"));
    return l10n::text(QStringLiteral("sync.status.failed"));
}

bool SyncStatusButtonModel::detailsShowsIssue() const
{
    return m_flow && m_flow->status().issueCode() && !busy();
}

QString SyncStatusButtonModel::detailsMessage() const
{
    return m_flow ? m_flow->status().issueMessage() : QString();
}

QString SyncStatusButtonModel::detailsCode() const
{
    if (!m_flow)
        return QString();
    const std::optional<QString> code = m_flow->status().issueCode();
    return code ? l10n::format(QStringLiteral("sync.status.code %@"), {*code}) : QString();
}

std::optional<int> SyncStatusButtonModel::successMarkRemainingMilliseconds() const
{
    // Callers get an empty optional here and not the -1 that QTimer reports when it is inactive.
    if (!m_successTimer.isActive())
        return std::nullopt;
    return m_successTimer.remainingTime();
}

void SyncStatusButtonModel::click()
{
    if (m_flow)
        m_flow->startManualSync();
}

void SyncStatusButtonModel::openDetails()
{
    if (!hasIssue() || m_showSyncDetails)
        return;
    m_showSyncDetails = true;
    update();
}

void SyncStatusButtonModel::closeDetails()
{
    if (!m_showSyncDetails)
        return;
    m_showSyncDetails = false;
    update();
}

void SyncStatusButtonModel::retryFromDetails()
{
    closeDetails();
    click();
}

void SyncStatusButtonModel::restartSuccessMark()
{
    // The old countdown must stop first, or its timeout could end a mark that belongs to a newer
    // round.
    m_successTimer.stop();
    const std::optional<QDateTime> end = m_flow ? m_flow->sync().lastSyncedAt() : std::nullopt;
    m_hasRecentSuccess = false;
    if (end) {
        // The mark ends 5000 ms after the recorded end. A round that ended 2 s ago leaves 3000 ms;
        // one that ended 6 s ago gives -1000 and no mark; an end stamped 60 s ahead gives 65000,
        // which is cut to 5000.
        const qint64 remaining = std::min<qint64>(
            successMarkMilliseconds, m_wallNow().msecsTo(end->addMSecs(successMarkMilliseconds)));
        if (remaining > 0) {
            m_hasRecentSuccess = true;
            m_successTimer.start(static_cast<int>(remaining));
        }
    }
    update();
}

QVariantList SyncStatusButtonModel::shown() const
{
    // A value missing from this list could change without `changed` being emitted, so a new
    // property that notifies through that signal needs an entry here. The badge goes in as an int,
    // which QVariant compares by value.
    return {busy(),
            enabled(),
            hasIssue(),
            static_cast<int>(badge()),
            label(),
            value(),
            tooltip(),
            hint(),
            m_hasRecentSuccess,
            m_showSyncDetails,
            detailsTitle(),
            detailsMessage(),
            detailsCode(),
            detailsShowsIssue()};
}

void SyncStatusButtonModel::update()
{
    QVariantList now = shown();
    if (now == m_lastShown)
        return;
    // The snapshot is stored before the signal goes out, so a slot that leads back into update()
    // is compared with the new values and does not repeat the signal.
    m_lastShown = std::move(now);
    emit changed();
}

} // namespace pinora
