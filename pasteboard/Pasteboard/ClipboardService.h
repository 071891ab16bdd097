#pragma once

#include "ClipType.h"

#include <QString>

namespace pinora::ClipboardService {

// The pasteboard type a card's own content travels as, by card type.
QString defaultUTI(ClipType type);

} // namespace pinora::ClipboardService
