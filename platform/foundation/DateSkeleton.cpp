#include "DateSkeleton.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace pinora::DateSkeleton {

namespace {

QString qString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// ICU is given the wall time as if it were UTC: the zone has already been applied by Qt,
// the same zone that decided what "today" is.
std::optional<QString> format(const QDateTime& local, const QLocale& locale, const char* skeleton)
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

} // namespace pinora::DateSkeleton
