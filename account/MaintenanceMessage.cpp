#include "MaintenanceMessage.h"

#include "L10n.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace pinora::MaintenanceMessage {

namespace {

QString qString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The wall-clock fields of a local time, formatted by a skeleton so the locale picks the
// order, separators and hour cycle. ICU is given the wall time as if it were UTC: the zone
// has already been applied by Qt, the same zone that decided what "today" is.
std::optional<QString> formatWallTime(const QDateTime& local, const QLocale& locale,
                                      const char* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString out;
    format.format(UDate(wall.toMSecsSinceEpoch()), out);
    return qString(out);
}

} // namespace

QString text(const std::optional<QDateTime>& endsAt, const QLocale& locale, const QDateTime& now)
{
    if (!endsAt || !endsAt->isValid())
        return l10n::text(QStringLiteral("sync.maintenance"));
    const QDateTime local = endsAt->toLocalTime();
    const bool today = local.date() == now.toLocalTime().date();
    const std::optional<QString> formatted = formatWallTime(local, locale, today ? "jm" : "MMMdjm");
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
