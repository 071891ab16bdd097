/*
 * Turns a map of preference values into indented JSON text and back. On the way out encode passes
 * each entry through encodeValue, which picks a tag from the value's type; on the way in decode
 * passes each entry through decodeValue, which picks a decoder from the tag. Arrays and
 * dictionaries call the same two functions for their elements, so nested values carry tags of
 * their own. An element that does not decode fails the container around it, while at the top level
 * just that entry is dropped.
 */
#include "DefaultsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace pinora::DefaultsJson {
namespace {

const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");

QJsonValue tagged(const char* type, const QJsonValue& value)
{
    return QJsonObject{{typeKey, QLatin1String(type)}, {valueKey, value}};
}

// JSON numbers cannot express NaN or the infinities, so these go out as text under the same
// "double" tag.
QJsonValue encodeDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return value;
}

std::optional<QVariant> decodeDouble(const QJsonValue& value)
{
    // The tag decides the type, not the look of the number: 1.0 may be written as 1 and still
    // comes back as a double.
    if (value.isDouble())
        return QVariant(value.toDouble());
    const QString text = value.toString();
    if (text == QLatin1String("nan"))
        return QVariant(std::nan(""));
    if (text == QLatin1String("inf"))
        return QVariant(HUGE_VAL);
    if (text == QLatin1String("-inf"))
        return QVariant(-HUGE_VAL);
    // A missing value ends here too, since toString gives empty text for anything that is not a
    // string.
    return std::nullopt;
}

std::optional<QVariant> decodeInteger(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    // The conversion fails for empty text, trailing characters and values out of range, such as
    // 9223372036854775808, one above the largest qint64.
    return ok ? std::optional<QVariant>(QVariant(number)) : std::nullopt;
}

std::optional<QVariant> decodeData(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // With the abort option a stray character fails the whole value; the default would skip it and
    // return altered bytes.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
}

std::optional<QVariant> decodeDate(const QJsonValue& value)
{
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!value.isString() || !date.isValid())
        return std::nullopt;
    // Text with another offset keeps its instant: 02:00 at +02:00 becomes 00:00 UTC.
    return QVariant(date.toTimeZone(QTimeZone::utc()));
}

std::optional<QVariant> decodeArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QVariantList list;
    for (const QJsonValue& element : value.toArray()) {
        auto decoded = decodeValue(element);
        // Leaving out just the bad element would shift the later ones to other positions, so the
        // whole array is refused.
        if (!decoded)
            return std::nullopt;
        list.append(*decoded);
    }
    return QVariant(list);
}

std::optional<QVariant> decodeDictionary(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    // Kept in a local so that begin and end belong to the same object; each toObject call returns
    // a separate one.
    const QJsonObject object = value.toObject();
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto decoded = decodeValue(it.value());
        if (!decoded)
            return std::nullopt;
        map.insert(it.key(), *decoded);
    }
    return QVariant(map);
}

} // namespace

QJsonValue encodeValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::LongLong:
        return tagged("integer", QString::number(value.toLongLong()));
    case QMetaType::Double:
        return tagged("double", encodeDouble(value.toDouble()));
    case QMetaType::QString:
        return tagged("string", value.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encodeValue(element));
        return tagged("array", array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encodeValue(it.value()));
        return tagged("dictionary", object);
    }
    default:
        // Undefined marks a type with no tag, and encode tests for it to leave the entry out.
        // QMetaType::Int lands here as well, because integers are expected as LongLong.
        return QJsonValue::Undefined;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue& taggedValue)
{
    // Anything but an object turns into an empty object here, so its type reads as empty text,
    // matches no tag and falls through to the final nullopt.
    const QJsonObject object = taggedValue.toObject();
    const QString type = object.value(typeKey).toString();
    const QJsonValue value = object.value(valueKey);
    if (type == QLatin1String("bool"))
        return value.isBool() ? std::optional<QVariant>(QVariant(value.toBool())) : std::nullopt;
    if (type == QLatin1String("integer"))
        return decodeInteger(value);
    if (type == QLatin1String("double"))
        return decodeDouble(value);
    if (type == QLatin1String("string"))
        return value.isString() ? std::optional<QVariant>(QVariant(value.toString()))
                                : std::nullopt;
    if (type == QLatin1String("data"))
        return decodeData(value);
    if (type == QLatin1String("date"))
        return decodeDate(value);
    if (type == QLatin1String("array"))
        return decodeArray(value);
    if (type == QLatin1String("dictionary"))
        return decodeDictionary(value);
    return std::nullopt;
}

QByteArray encode(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QJsonValue encoded = encodeValue(it.value());
        if (!encoded.isUndefined())
            object.insert(it.key(), encoded);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QVariantMap> decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON is not enough: a top-level array parses without error and is still refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QVariantMap values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto decoded = decodeValue(it.value()))
            values.insert(it.key(), *decoded);
    }
    return values;
}

} // namespace pinora::DefaultsJson
