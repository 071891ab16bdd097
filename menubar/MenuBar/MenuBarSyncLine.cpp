/*
 * Reduces the sync inputs to one state and turns that state into the text and symbol name a menu
 * can show. derive() picks the kind and keeps only the data that kind needs; title(), detail() and
 * imageName() then each switch on the kind. The inputs are not consulted again, so a line is a
 * snapshot and a change in sync state needs a new derive().
 */
#include "MenuBarSyncLine.h"

#include "DateSkeleton.h"
#include "L10n.h"

#include <QLocale>

namespace pinora {

// Order decides when several conditions hold: a running sync with nobody signed in and an issue
// present still gives syncing. The message is filled only for failed and the sync time only for
// the last branch, so two lines of the same kind do not compare unequal over data they never show.
MenuBarSyncLine MenuBarSyncLine::derive(const Inputs& inputs)
{
    MenuBarSyncLine line;
    if (inputs.isSyncing) {
        line.m_kind = Kind::syncing;
    } else if (!inputs.isSignedIn) {
        line.m_kind = Kind::signedOut;
    } else if (inputs.issueMessage) {
        line.m_kind = Kind::failed;
        line.m_message = *inputs.issueMessage;
    } else {
        line.m_kind = inputs.isAutoSyncEnabled ? Kind::upToDate : Kind::autoSyncOff;
        line.m_lastSyncedAt = inputs.lastSyncedAt;
    }
    return line;
}

QString MenuBarSyncLine::title() const
{
    switch (m_kind) {
    case Kind::failed:
        return l10n::text(QStringLiteral("sync.status.failed"));
    case Kind::autoSyncOff:
        return l10n::text(QStringLiteral("menubar.sync.autoSyncOff"));
    case Kind::upToDate:
        return l10n::text(QStringLiteral("sync.status.upToDate"));
    case Kind::syncing:
        return l10n::text(QStringLiteral("sync.status.syncing"));
    case Kind::signedOut:
        return l10n::text(QStringLiteral("menubar.sync.signedOut"));
    }
    return {};
}

std::optional<QString> MenuBarSyncLine::detail(const QDateTime& now) const
{
    switch (m_kind) {
    case Kind::failed:
        return m_message;
    case Kind::autoSyncOff:
    case Kind::upToDate:
        // An account that has never synced gets no second line.
        if (!m_lastSyncedAt)
            return std::nullopt;
        return lastSyncedText(*m_lastSyncedAt, now, QLocale());
    case Kind::syncing:
        return std::nullopt;
    case Kind::signedOut:
        return l10n::text(QStringLiteral("settings.account.loginFooter"));
    }
    return std::nullopt;
}

QString MenuBarSyncLine::imageName() const
{
    switch (m_kind) {
    case Kind::failed:
        return QStringLiteral("status.unavailable");
    case Kind::upToDate:
        return QStringLiteral("status.available");
    case Kind::syncing:
        return QStringLiteral("status.partiallyAvailable");
    case Kind::autoSyncOff:
    case Kind::signedOut:
        return QStringLiteral("status.none");
    }
    return {};
}

QString MenuBarSyncLine::lastSyncedText(const QDateTime& date, const QDateTime& now,
                                        const QLocale& locale)
{
    // Both moments are converted to local time before their dates are compared, so "today" means
    // the user's calendar day. A sync at 23:50 seen at 00:10 is shown with its date, although only
    // 20 minutes have passed.
    const QDateTime local = date.toLocalTime();
    // The abbreviated month, the day, the hour and the minute, in the locale's own order
    // and hour cycle; without ICU data, the locale's short form.
    const QString when = local.date() == now.toLocalTime().date()
                             ? locale.toString(local.time(), QLocale::ShortFormat)
                             : DateSkeleton::format(local, locale, "MMMdjm")
                                   .value_or(locale.toString(local, QLocale::ShortFormat));
    return l10n::tr(QStringLiteral("menubar.sync.lastSynced %@"), when);
}

} // namespace pinora
