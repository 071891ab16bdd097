#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace pinora {

// One value as the store keeps it: NULL, an integer, text or bytes.
using SqlValue = std::variant<std::nullptr_t, qint64, QString, QByteArray>;

// The order the store sorts in: NULL first, then integers, text (by UTF-8 bytes, which is
// code-point order) and bytes. In-memory sorts use it so that they agree with fetches.
int compareSqlValues(const SqlValue& a, const SqlValue& b);

// A JSON array of the values, for `json_each`: long lists of identifiers travel as one
// bound parameter rather than one parameter each.
QString sqlJsonArray(const std::vector<SqlValue>& values);

// How each stored type maps to a store value.
//  - Text and bytes are kept as they are, with their lengths: embedded NULs survive.
//  - UUIDs are upper-case canonical text, so that text order is byte order.
//  - Times are whole milliseconds since the Unix epoch (UTC), QDateTime's own precision:
//    a time read back equals the time written.
//  - Booleans are 0 and 1; absent optionals are NULL.
template <typename T> struct SqlColumn;

template <> struct SqlColumn<QString> {
    static SqlValue toSql(const QString& v) { return v; }
    static QString fromSql(SqlValue&& v);
};

template <> struct SqlColumn<QByteArray> {
    static SqlValue toSql(const QByteArray& v) { return v; }
    static QByteArray fromSql(SqlValue&& v);
};

template <> struct SqlColumn<qint64> {
    static SqlValue toSql(qint64 v) { return v; }
    static qint64 fromSql(SqlValue&& v);
};

template <> struct SqlColumn<bool> {
    static SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
    static bool fromSql(SqlValue&& v) { return SqlColumn<qint64>::fromSql(std::move(v)) != 0; }
};

template <> struct SqlColumn<QUuid> {
    static SqlValue toSql(const QUuid& v);
    static QUuid fromSql(SqlValue&& v);
};

template <> struct SqlColumn<QDateTime> {
    static SqlValue toSql(const QDateTime& v);
    static QDateTime fromSql(SqlValue&& v);
};

template <typename T> struct SqlColumn<std::optional<T>> {
    static SqlValue toSql(const std::optional<T>& v)
    {
        return v ? SqlColumn<T>::toSql(*v) : SqlValue(nullptr);
    }
    static std::optional<T> fromSql(SqlValue&& v)
    {
        if (std::holds_alternative<std::nullptr_t>(v))
            return std::nullopt;
        return SqlColumn<T>::fromSql(std::move(v));
    }
};

} // namespace pinora
