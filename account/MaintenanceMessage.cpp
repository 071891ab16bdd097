/*
 * Without a usable end the sentence is a fixed text; otherwise the end is formatted for the locale
 * and placed in the text that names it.
 */
#include "MaintenanceMessage.h"

#include "DateSkeleton.h"
#include "L10n.h"

namespace pinora::MaintenanceMessage {

QString text(const std::optional<QDateTime>& endsAt, const QLocale& locale, const QDateTime& now)
{
    if (!endsAt || !endsAt->isValid())
        return l10n::text(QStringLiteral("sync.maintenance"));
    const QDateTime local = endsAt->toLocalTime();
    // Both moments are moved to the local zone before their dates are compared. In a UTC+2 zone,
    // with now at 12:00 UTC, an end at 23:00 UTC the same day is 01:00 tomorrow, so it is shown
    // with month and day.
    const bool today = local.date() == now.toLocalTime().date();
    const std::optional<QString> formatted =
        DateSkeleton::format(local, locale, today ? "jm" : "MMMdjm");
    // Without ICU data the locale's own short form still names the end.
    const QString when =
        formatted.value_or(today ? locale.toString(local.time(), QLocale::ShortFormat)
                                 : locale.toString(local, QLocale::ShortFormat));
    return l10n::tr(QStringLiteral("sync.maintenance.until %@"), when);
}

QString text(const std::optional<QDateTime>& endsAt)
{
    return text(endsAt, QLocale(), QDateTime::currentDateTime());
}

} // namespace pinora::MaintenanceMessage
