#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pinora {

// The one failure the backend client detects itself. Callers branch on `code`.
struct APIError {
    QString code;
    // -1 when there was no HTTP answer or the failure is not tied to one.
    qint64 httpStatus = -1;
    std::optional<QDateTime> estimatedEndAt;

    static inline const QString maintenanceCode = QStringLiteral("maintenance_mode");

    // "request failed [<status>] <code>", fixed English, not translated.
    QString errorDescription() const;

    // The error of an unsuccessful answer: `defaultCode` unless the body is an error
    // envelope, whose code (and estimated end, when given) then wins.
    static APIError fromAnswer(const QString& defaultCode, qint64 status, const QByteArray& body);
};

} // namespace pinora
