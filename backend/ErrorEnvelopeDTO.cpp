/*
 * Decodes the body of a failed answer, strict about the envelope and its code but lenient about
 * the details, which must not hide the code.
 */
#include "ErrorEnvelopeDTO.h"

#include "RFC3339.h"
#include "StrictJson.h"

namespace pinora {

ErrorDetailsDTO ErrorDetailsDTO::read(const std::optional<QJsonValue>& value)
{
    if (!value || !value->isObject())
        return {};
    return ErrorDetailsDTO{RFC3339::readTolerant(value->toObject().value("estimatedEndAt"))};
}

ErrorEnvelopeDTO::Body ErrorEnvelopeDTO::Body::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    Body out;
    out.code = object.string("code");
    // Absent details stay unset, while a wrong shape such as a string gives details without a
    // date.
    if (auto details = object.optional("details"))
        out.details = ErrorDetailsDTO::read(details);
    return out;
}

ErrorEnvelopeDTO ErrorEnvelopeDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    return ErrorEnvelopeDTO{Body::read(object.required("error"), object.path("error"))};
}

} // namespace pinora
