/*
 * Turns typed values into the store's four kinds and back, orders them as the store does, and
 * packs lists of them as JSON. Values leave through toSql and return through fromSql, which takes
 * whatever kind the column held and converts it or falls back to an empty value, so reading never
 * fails. The comparison and the conversions both depend on the order or the set of alternatives in
 * SqlValue.
 */
#include "SqlValue.h"

#include <algorithm>

namespace pinora {

namespace {
// The rank is the position in the variant: NULL 0, integer 1, text 2, bytes 3. Reordering SqlValue
// would change the sort order and the cases of compareSqlValues.
int rank(const SqlValue& v)
{
    return int(v.index());
}

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// UTF-16 compared in code-point order (the order of UTF-8 bytes): surrogates, which carry
// the code points above U+FFFF, must sort after U+E000..U+FFFF.
int compareCodePoints(const QString& a, const QString& b)
{
    // Swaps the two top ranges: U+E000..U+FFFF move down to D800..F7FF and surrogates move up to
    // F800..FFFF. So U+FFFF becomes F7FF and sorts before the surrogate D83D, which becomes F83D.
    const auto fix = [](char16_t u) -> unsigned {
        return u >= 0xE000 ? u - 0x800u : (u >= 0xD800 ? u + 0x2000u : u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return fix(pa[i].unicode()) < fix(pb[i].unicode()) ? -1 : 1;
    }
    // When one text is the start of the other, the shorter sorts first.
    return threeWay(a.size(), b.size());
}

void appendJsonString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}
} // namespace

int compareSqlValues(const SqlValue& a, const SqlValue& b)
{
    if (rank(a) != rank(b))
        return threeWay(rank(a), rank(b));
    switch (a.index()) {
    case 1:
        return threeWay(std::get<qint64>(a), std::get<qint64>(b));
    case 2:
        return compareCodePoints(std::get<QString>(a), std::get<QString>(b));
    case 3:
        return threeWay(std::get<QByteArray>(a), std::get<QByteArray>(b));
    default:
        return 0;
    }
}

QString sqlJsonArray(const std::vector<SqlValue>& values)
{
    QString out;
    // Forty characters a value hold a UUID of 36 with its quotes and comma; longer text just makes
    // the string grow.
    out.reserve(int(values.size()) * 40 + 2);
    out += QLatin1Char('[');
    for (const SqlValue& value : values) {
        // Only the opening bracket is there before the first value, so a longer string means a
        // comma is due.
        if (out.size() > 1)
            out += QLatin1Char(',');
        if (const auto* number = std::get_if<qint64>(&value))
            out += QString::number(*number);
        else if (const auto* text = std::get_if<QString>(&value))
            appendJsonString(out, *text);
        else
            out += QStringLiteral("null");
    }
    out += QLatin1Char(']');
    return out;
}

QString SqlColumn<QString>::fromSql(SqlValue&& v)
{
    if (auto* text = std::get_if<QString>(&v))
        return std::move(*text);
    if (auto* bytes = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*bytes);
    // An integer reads as its decimal digits; NULL, below, reads as a null string.
    if (auto* number = std::get_if<qint64>(&v))
        return QString::number(*number);
    return {};
}

QByteArray SqlColumn<QByteArray>::fromSql(SqlValue&& v)
{
    if (auto* bytes = std::get_if<QByteArray>(&v))
        return std::move(*bytes);
    if (auto* text = std::get_if<QString>(&v))
        return text->toUtf8();
    return {};
}

qint64 SqlColumn<qint64>::fromSql(SqlValue&& v)
{
    if (auto* number = std::get_if<qint64>(&v))
        return *number;
    return 0;
}

SqlValue SqlColumn<QUuid>::toSql(const QUuid& v)
{
    return v.toString(QUuid::WithoutBraces).toUpper();
}

QUuid SqlColumn<QUuid>::fromSql(SqlValue&& v)
{
    // Text that is no UUID gives a null QUuid, as does any other kind of value.
    if (const auto* text = std::get_if<QString>(&v))
        return QUuid::fromString(*text);
    return {};
}

SqlValue SqlColumn<QDateTime>::toSql(const QDateTime& v)
{
    // An invalid time is stored as 0 and reads back as the valid start of 1970; a time that may be
    // absent needs std::optional.
    return v.isValid() ? v.toMSecsSinceEpoch() : qint64(0);
}

QDateTime SqlColumn<QDateTime>::fromSql(SqlValue&& v)
{
    return QDateTime::fromMSecsSinceEpoch(SqlColumn<qint64>::fromSql(std::move(v)), Qt::UTC);
}

} // namespace pinora
