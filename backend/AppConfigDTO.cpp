/*
 * Builds the app configuration from JSON, handing each nested object its own path so that a
 * decoding error can name the field.
 */
#include "AppConfigDTO.h"

#include "RFC3339.h"
#include "StrictJson.h"

namespace pinora {

AppConfigDTO::Maintenance AppConfigDTO::Maintenance::read(const QJsonValue& value,
                                                          const QString& path)
{
    const json::Object object(value, path);
    Maintenance out;
    out.enabled = object.boolean("enabled");
    // Read tolerantly because the time is only extra information; a bad date must not make the
    // whole configuration unreadable.
    out.estimatedEndAt = RFC3339::readTolerant(object.optional("estimatedEndAt"));
    return out;
}

AppConfigDTO AppConfigDTO::read(const QJsonValue& value, const QString& path)
{
    const json::Object object(value, path);
    AppConfigDTO out;
    out.maintenance = Maintenance::read(object.required("maintenance"), object.path("maintenance"));
    const json::Object builds = object.object("minSupportBuild");
    // Keys are kept as they come, so {"ios": 120} gives one entry, "ios" with 120.
    for (const QString& key : builds.raw().keys())
        out.minSupportBuild.insert(key, builds.integer(key));
    out.passwordLoginMinBuildIos = object.optionalInteger("passwordLoginMinBuildIos");
    return out;
}

} // namespace pinora
