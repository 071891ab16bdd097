#pragma once

#include "ClipType.h"
#include "ClipboardService.h"

#include <QString>

// How a text is typed when it becomes a card.
namespace pinora::ClipboardService {

// Colour codes are colours, http(s) addresses with a host are links, everything else
// (and any text over 64 KiB of UTF-8) is text.
ClipType detectType(const QString& text);

// A colour code, but not a short run of decimal digits such as "123" or "#1234".
bool isColorCode(const QString& text);

} // namespace pinora::ClipboardService
