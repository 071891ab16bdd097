#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pinora {

// One clipboard flavour of a card: its MIME type, its type identifier and its bytes.
struct ClipRepresentation {
    QString mime;
    QString uti;
    QByteArray data;
    // Meant only for this platform's clipboard; stored and synced like the others.
    bool platformOnly = false;

    // Characters `data` takes as padded Base64; the capture budgets representations by it.
    qint64 base64Bytes() const;

    // {"mime", "uti", "data" (Base64), "platformOnly"}.
    QJsonObject toJson() const;
    // Needs all four keys with their JSON types and strict Base64 in "data"; extra keys
    // are ignored.
    static std::optional<ClipRepresentation> fromJson(const QJsonValue& value);

    // A card's stored list: a compact JSON array of the objects above, in list order.
    static QByteArray encodeList(const QList<ClipRepresentation>& list);
    // The list, or nothing when the document or any one element is malformed.
    static std::optional<QList<ClipRepresentation>> decodeList(QByteArrayView json);

    friend bool operator==(const ClipRepresentation&, const ClipRepresentation&) = default;
};

size_t qHash(const ClipRepresentation& representation, size_t seed = 0);

// The bytes of the first representation whose type identifier, or MIME type, equals
// the text exactly: no case folding and no MIME parameters stripped.
std::optional<QByteArray> dataForUti(const QList<ClipRepresentation>& list, QStringView uti);
std::optional<QByteArray> dataForMime(const QList<ClipRepresentation>& list, QStringView mime);

} // namespace pinora
