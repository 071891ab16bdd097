#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace pinora {

// A folder as the program sends it.
struct FolderUpsertDTO {
    QString name;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    QByteArray encode() const;
};

// A folder as the backend knows it.
struct FolderDTO {
    QString id;
    QString name;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Set for a folder deleted on the backend.
    std::optional<QDateTime> deletedAt;

    static FolderDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
