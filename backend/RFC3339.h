#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Dates as the backend writes and reads them: RFC 3339 in UTC with milliseconds,
// read with or without a fraction of a second.
namespace pinora::RFC3339 {

// "YYYY-MM-DDThh:mm:ss.sssZ".
QString string(const QDateTime& date);

// The date of a text with a fraction ("…:ss.sssZ", any number of digits, cut to
// milliseconds) or without one ("…:ssZ"); "Z" or a numeric offset. Nothing otherwise.
std::optional<QDateTime> date(QStringView text);

// The date as it comes back from the wire: whole milliseconds, in UTC.
QDateTime atWirePrecision(const QDateTime& date);

// The date writer and reader of every JSON body. The reader throws json::DecodeError:
// a non-string is a type mismatch; an unreadable text is data corrupted with the
// message "bad RFC3339 date: <text>".
QJsonValue write(const QDateTime& date);
QDateTime read(const QJsonValue& value, const QString& path);

// A value that is missing, not a string or not a date reads as absent.
std::optional<QDateTime> readTolerant(const std::optional<QJsonValue>& value);

} // namespace pinora::RFC3339
