/*
 * Converts between QDateTime and the wire's date text. The pattern fixes the shape first, then
 * QDate and QTime check the ranges, and the result is moved to UTC. The strict and the tolerant
 * reader both rest on this one parser.
 */
#include "RFC3339.h"

#include "StrictJson.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace pinora::RFC3339 {

QString string(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> date(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\.([0-9]{1,9}))?(Z|([+-])([0-9]{2}):([0-9]{2}))$)"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    // Pads or cuts the fraction to three digits: "5" gives 500 ms and "123987" gives 123; a
    // missing fraction gives 0.
    const QString fraction = match.captured(7).leftJustified(3, QLatin1Char('0')).left(3);
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    // QTime takes seconds up to 59, so a leap second written as 60 reads as nothing.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (match.capturedView(8) != QLatin1String("Z")) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The text is local time, ahead of UTC by the offset: 10:00 with +02:00 gives 7200 seconds
        // and ends as 08:00 UTC.
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u'-' ? -1 : 1);
    }
    const QDateTime local(day, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid())
        return std::nullopt;
    // An offset can carry a date at the year limits past them; its UTC form, the one
    // written back, must stay readable.
    const QDateTime utc = local.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

// Writes the date and parses it again; one that can't be parsed back, such as an invalid date, is
// returned unchanged.
QDateTime atWirePrecision(const QDateTime& value)
{
    if (auto back = date(string(value)))
        return *back;
    return value;
}

QJsonValue write(const QDateTime& value)
{
    return string(value);
}

QDateTime read(const QJsonValue& value, const QString& path)
{
    const QString text = json::asString(value, path);
    if (auto parsed = date(text))
        return *parsed;
    json::fail(json::DecodeError::Kind::dataCorrupted, path,
               QStringLiteral("bad RFC3339 date: ") + text);
}

std::optional<QDateTime> readTolerant(const std::optional<QJsonValue>& value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return date(value->toString());
}

} // namespace pinora::RFC3339
