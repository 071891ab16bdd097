/*
 * Turns clipboard flavours into JSON and back, and finds one flavour's bytes in a list. The list
 * functions work element by element through toJson and fromJson, so both directions share one set
 * of keys and one Base64 form. Decoding is all or nothing: a single bad element discards the whole
 * list.
 */
#include "ClipRepresentation.h"

#include "Base64.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace pinora {

namespace {

const QString mimeKey = QStringLiteral("mime");
const QString utiKey = QStringLiteral("uti");
const QString dataKey = QStringLiteral("data");
const QString platformOnlyKey = QStringLiteral("platformOnly");

// The member pointer picks the field to compare, so both public lookups share this loop. The first
// match wins, which makes list order matter when two entries carry the same type. A match with no
// bytes gives an empty array, which differs from finding nothing.
std::optional<QByteArray> dataFor(const QList<ClipRepresentation>& list, QStringView wanted,
                                  QString ClipRepresentation::*field)
{
    for (const ClipRepresentation& representation : list) {
        if (representation.*field == wanted) {
            return representation.data;
        }
    }
    return std::nullopt;
}

} // namespace

qint64 ClipRepresentation::base64Bytes() const
{
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 = 2
    // groups, so 8 characters.
    return 4 * ((qint64(data.size()) + 2) / 3);
}

QJsonObject ClipRepresentation::toJson() const
{
    // QJsonObject orders its keys itself, so the order written here does not reach the JSON text.
    return QJsonObject{
        {mimeKey, mime},
        {utiKey, uti},
        {dataKey, QString::fromLatin1(Base64::encode(data))},
        {platformOnlyKey, platformOnly},
    };
}

std::optional<ClipRepresentation> ClipRepresentation::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue mime = object.value(mimeKey);
    const QJsonValue uti = object.value(utiKey);
    const QJsonValue data = object.value(dataKey);
    const QJsonValue platformOnly = object.value(platformOnlyKey);
    // A missing key reads as an undefined value, which fails its type test, so this one check
    // covers absent and mistyped keys alike.
    if (!mime.isString() || !uti.isString() || !data.isString() || !platformOnly.isBool()) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = Base64::decode(data.toString());
    if (!bytes) {
        return std::nullopt;
    }
    return ClipRepresentation{mime.toString(), uti.toString(), std::move(*bytes),
                              platformOnly.toBool()};
}

QByteArray ClipRepresentation::encodeList(const QList<ClipRepresentation>& list)
{
    QJsonArray array;
    for (const ClipRepresentation& representation : list) {
        array.append(representation.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ClipRepresentation>> ClipRepresentation::decodeList(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // A valid document whose top level is an object is refused too; "[]" passes and gives an empty
    // list.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    QList<ClipRepresentation> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<ClipRepresentation> representation = fromJson(element);
        if (!representation) {
            return std::nullopt;
        }
        list.append(std::move(*representation));
    }
    return list;
}

// Mixes the same four fields that the defaulted comparison uses, so equal values hash alike. A
// field added to the struct joins the comparison by itself but counts in the hash only once it is
// listed here.
size_t qHash(const ClipRepresentation& representation, size_t seed)
{
    return qHashMulti(seed, representation.mime, representation.uti, representation.data,
                      representation.platformOnly);
}

std::optional<QByteArray> dataForUti(const QList<ClipRepresentation>& list, QStringView uti)
{
    return dataFor(list, uti, &ClipRepresentation::uti);
}

std::optional<QByteArray> dataForMime(const QList<ClipRepresentation>& list, QStringView mime)
{
    return dataFor(list, mime, &ClipRepresentation::mime);
}

} // namespace pinora
