#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace pinora::MaintenanceMessage {

// The sentence that tells the user the backend is in maintenance, with its estimated end
// when one was announced: only the time for an end today, month, day and time for any
// other day, in the default locale's own order and hour cycle and in the local time zone.
// Read afresh at every call, so a change of locale or zone shows at once.
QString text(const std::optional<QDateTime>& endsAt);

// The same sentence for a given locale and moment, which decide the format and what
// counts as today.
QString text(const std::optional<QDateTime>& endsAt, const QLocale& locale, const QDateTime& now);

} // namespace pinora::MaintenanceMessage
