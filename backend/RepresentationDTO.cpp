/*
 * Carries a representation between its bytes and JSON. The bytes become Base64 on construction,
 * but decoding waits for clipRepresentation(), so read() takes any string as data and a bad one
 * shows up only there.
 */
#include "RepresentationDTO.h"

#include "Base64.h"
#include "StrictJson.h"

namespace pinora {

// Base64 text is plain ASCII, so reading it as Latin-1 changes nothing.
RepresentationDTO::RepresentationDTO(const ClipRepresentation& representation)
    : mime(representation.mime), uti(representation.uti),
      data(QString::fromLatin1(Base64::encode(representation.data))),
      platformOnly(representation.platformOnly)
{
}

std::optional<ClipRepresentation> RepresentationDTO::clipRepresentation() const
{
    auto bytes = Base64::decode(QStringView(data));
    // Undecodable data drops the whole representation instead of giving one without bytes.
    if (!bytes)
        return std::nullopt;
    return ClipRepresentation{mime, uti, *bytes, platformOnly};
}

QByteArray RepresentationDTO::encode() const
{
    return json::ObjectWriter()
        .add("mime", mime)
        .add("uti", uti)
        .add("data", data)
        .add("platformOnly", platformOnly)
        .bytes();
}

RepresentationDTO RepresentationDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    RepresentationDTO out;
    out.mime = object.string("mime");
    out.uti = object.string("uti");
    out.data = object.string("data");
    out.platformOnly = object.boolean("platformOnly");
    return out;
}

} // namespace pinora
