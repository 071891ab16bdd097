#pragma once

#include "RepresentationDTO.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pinora {

// A card as the program sends it. The senders set at most one of `contentInline`
// and `blobId`.
struct ClipUpsertDTO {
    QString folderId;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString deviceId;
    QString primaryType;
    QString title;
    QString sortKey;
    QString canonicalMime;
    QString canonicalUti;
    std::optional<QByteArray> contentInline;
    std::optional<QString> blobId;
    QList<RepresentationDTO> representations;

    // Absent optionals are left out, never written as null.
    QByteArray encode() const;
};

// A card as the backend knows it.
struct ClipDTO {
    QString id;
    QString folderId;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;
    QString primaryType;
    std::optional<QString> title;
    QString sortKey;
    QString canonicalMime;
    std::optional<QString> canonicalUti;
    std::optional<QByteArray> contentInline;
    std::optional<QString> blobId;
    std::optional<qint64> byteSize;
    std::optional<QString> blobUrl;
    std::optional<QList<RepresentationDTO>> representations;

    static ClipDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
