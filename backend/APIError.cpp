/*
 * Turns an unsuccessful backend answer into an error with a code to branch on, and renders such an
 * error as text.
 */
#include "APIError.h"

#include "ErrorEnvelopeDTO.h"
#include "WireCoding.h"

namespace pinora {

QString APIError::errorDescription() const
{
    return QStringLiteral("request failed [%1] %2").arg(httpStatus).arg(code);
}

APIError APIError::fromAnswer(const QString& defaultCode, qint64 status, const QByteArray& body)
{
    APIError error{defaultCode, status, std::nullopt};
    // A body that does not decode is no separate failure; the default code simply stands.
    if (auto envelope = decodeWire<ErrorEnvelopeDTO>(body)) {
        error.code = envelope->error.code;
        if (envelope->error.details)
            error.estimatedEndAt = envelope->error.details->estimatedEndAt;
    }
    return error;
}

} // namespace pinora
