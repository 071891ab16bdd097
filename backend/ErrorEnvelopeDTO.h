#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace pinora {

// Further facts of a failed answer; never fails to read.
struct ErrorDetailsDTO {
    std::optional<QDateTime> estimatedEndAt;

    static ErrorDetailsDTO read(const std::optional<QJsonValue>& value);
};

// The body of a failed answer: {"error": {"code": "...", "details": {...}}}.
struct ErrorEnvelopeDTO {
    struct Body {
        QString code;
        std::optional<ErrorDetailsDTO> details;

        static Body read(const QJsonValue& value, const QString& path);
    };

    Body error;

    static ErrorEnvelopeDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
