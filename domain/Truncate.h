#pragma once

#include <QString>
#include <QStringView>

namespace pinora::Truncate {

// The longest start of `text`, cut between grapheme clusters, that takes at most
// `maxBytes` bytes in UTF-8.
QString utf8(QStringView text, qsizetype maxBytes);

} // namespace pinora::Truncate
