#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace pinora {

// Card and folder identifiers are stored, compared and sent as upper-case UUID text;
// QUuid prints lower case, so every module goes through these two.

// The 36-character canonical text of `id` in upper case.
QString uuidText(const QUuid& id);

// The UUID written in canonical 36-character form, in either letter case; nothing for
// any other text (no braces, no "urn:uuid:", no surrounding whitespace).
std::optional<QUuid> parseUuid(QStringView text);

} // namespace pinora
