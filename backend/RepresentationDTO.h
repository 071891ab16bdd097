#pragma once

#include "ClipRepresentation.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace pinora {

// One pasteboard representation as it travels, its bytes as Base64 text.
struct RepresentationDTO {
    QString mime;
    QString uti;
    QString data;
    bool platformOnly = false;

    RepresentationDTO() = default;
    explicit RepresentationDTO(const ClipRepresentation& representation);

    // Nothing when `data` is not strict Base64 (no whitespace, no other alphabet).
    std::optional<ClipRepresentation> clipRepresentation() const;

    QByteArray encode() const;
    static RepresentationDTO read(const QJsonValue& value, const QString& path);

    friend bool operator==(const RepresentationDTO&, const RepresentationDTO&) = default;
};

} // namespace pinora
