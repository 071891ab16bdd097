#pragma once

#include <QStringView>
#include <QtGlobal>

namespace pinora::ContentLimits {

// The largest text content of a card: 25 MiB of UTF-8.
inline constexpr qint64 maxBytes = 26'214'400;

bool fits(QStringView text);

} // namespace pinora::ContentLimits
