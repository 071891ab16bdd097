#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>

#include <optional>

// The file form of a preferences suite: one JSON object from key to a tagged value,
// {"type": ..., "value": ...}. The tag keeps what JSON alone would blur: integers are
// written as decimal text so that every 64-bit value comes back exactly, dates as UTC
// ISO 8601 text with milliseconds, data as Base64.
namespace pinora::DefaultsJson {

// `values` must be in DefaultsSuite's normal form.
QByteArray encode(const QVariantMap& values);

// The entries of a suite file. Entries that do not decode are left out; a file that is
// not a JSON object gives nothing.
std::optional<QVariantMap> decode(const QByteArray& json);

QJsonValue encodeValue(const QVariant& value);
std::optional<QVariant> decodeValue(const QJsonValue& tagged);

} // namespace pinora::DefaultsJson
