#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace pinora {

// Announces content that is to travel as a blob.
struct BlobCreateRequestDTO {
    // 64 lower-case hexadecimal digits.
    QString sha256;
    qint64 sizeBytes = 0;

    QByteArray encode() const;
};

// The backend's answer to a blob creation.
struct BlobCreateResponseDTO {
    // A pre-signed upload ticket.
    struct Upload {
        QString url;
        QString method;
        // Absent means none.
        std::optional<QMap<QString, QString>> headers;

        static Upload read(const QJsonValue& value, const QString& path);
    };

    QString blobId;
    bool alreadyUploaded = false;
    std::optional<Upload> upload;

    static BlobCreateResponseDTO read(const QJsonValue& value, const QString& path);
};

// A download address of a blob.
struct BlobURLDTO {
    QString url;

    static BlobURLDTO read(const QJsonValue& value, const QString& path);
};

struct PushTokenRequestDTO {
    QString token;

    QByteArray encode() const;
};

} // namespace pinora
