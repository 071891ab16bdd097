/*
 * Puts typed reads and checked writes on top of value and write, which a subclass supplies. A
 * write is first brought to normal form, where each kind of value has exactly one QVariant type,
 * and only then handed to write. That is why the typed reads can compare a single type id and need
 * no conversions. The comparison of two values relies on the same normal form, and nothing here
 * keeps state of its own.
 */
#include "DefaultsSuite.h"

#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pinora {
namespace {

// The type id must match exactly, because QVariant would otherwise convert: stored text "42" does
// not read as an integer. A missing key arrives as an invalid QVariant, matches no type and gives
// nullopt.
template <typename T> std::optional<T> typed(const QVariant& value, QMetaType::Type type)
{
    if (value.metaType().id() != type)
        return std::nullopt;
    return value.value<T>();
}

std::optional<QVariant> normalizedList(const QVariantList& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& element : list) {
        auto kept = DefaultsSuite::normalized(element);
        // One unsupported element, however deep, refuses the whole list, so a caller never stores
        // a shortened one.
        if (!kept)
            return std::nullopt;
        out.append(*kept);
    }
    return QVariant(out);
}

// Serves both QVariantMap and QVariantHash. The result is a QVariantMap either way, sorted by key,
// which sameValue depends on.
template <typename Map> std::optional<QVariant> normalizedMap(const Map& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        auto kept = DefaultsSuite::normalized(it.value());
        if (!kept)
            return std::nullopt;
        out.insert(it.key(), *kept);
    }
    return QVariant(out);
}

} // namespace

std::optional<bool> DefaultsSuite::boolValue(const QString& key) const
{
    return typed<bool>(value(key), QMetaType::Bool);
}

std::optional<qint64> DefaultsSuite::integer(const QString& key) const
{
    return typed<qint64>(value(key), QMetaType::LongLong);
}

std::optional<double> DefaultsSuite::doubleValue(const QString& key) const
{
    return typed<double>(value(key), QMetaType::Double);
}

std::optional<QString> DefaultsSuite::string(const QString& key) const
{
    return typed<QString>(value(key), QMetaType::QString);
}

std::optional<QByteArray> DefaultsSuite::data(const QString& key) const
{
    return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QDateTime> DefaultsSuite::date(const QString& key) const
{
    return typed<QDateTime>(value(key), QMetaType::QDateTime);
}

std::optional<QVariantList> DefaultsSuite::array(const QString& key) const
{
    return typed<QVariantList>(value(key), QMetaType::QVariantList);
}

std::optional<QVariantMap> DefaultsSuite::dictionary(const QString& key) const
{
    return typed<QVariantMap>(value(key), QMetaType::QVariantMap);
}

bool DefaultsSuite::setValue(const QString& key, const QVariant& value)
{
    // An invalid QVariant has no normal form, so it stops here with false; removing a key goes
    // through remove, which calls write directly.
    const auto kept = normalized(value);
    return kept && write(key, *kept);
}

bool DefaultsSuite::remove(const QString& key)
{
    return write(key, QVariant());
}

std::optional<QVariant> DefaultsSuite::normalized(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    // Narrower integers widen to qint64, so that integer() finds them under the one type it
    // accepts.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // Casting 9223372036854775808 to qint64 would turn it negative, so values above the signed
        // maximum are refused.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(unsignedValue));
    }
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date.toTimeZone(QTimeZone::utc()));
    }
    // Elements of a QStringList become QString variants in a QVariantList, the only list type that
    // array() reads.
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return normalizedList(value.toList());
    case QMetaType::QVariantMap:
        return normalizedMap(value.toMap());
    case QMetaType::QVariantHash:
        return normalizedMap(value.toHash());
    default:
        return std::nullopt;
    }
}

bool DefaultsSuite::sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    // Both sides are invalid, meaning absent. Removing a key that does not exist therefore counts
    // as no change.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double: {
        // Bitwise, so that a NaN equals itself and -0.0 differs from 0.0 as stored.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        // The form with both end iterators reports lists of different length as unequal instead of
        // reading past the shorter one.
        return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(), &sameValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        // Both maps iterate in key order, so equal maps line up pair by pair. The size check above
        // keeps jt from passing its end.
        for (auto it = x.cbegin(), jt = y.cbegin(); it != x.cend(); ++it, ++jt) {
            if (it.key() != jt.key() || !sameValue(it.value(), jt.value()))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace pinora
