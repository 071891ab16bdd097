#pragma once

#include "ClipType.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

// How a card type shows: its name, symbol, tint and the message shown while a card's
// content is still being fetched. Texts are looked up when read, so they follow the
// string table in use.
namespace pinora::ClipTypeDisplay {

QString labelKey(ClipType type);
QString label(ClipType type);
// A symbol name of the kit's symbol table.
QString iconName(ClipType type);
// The standard named colours: blue, indigo, purple, orange, pink, gray.
QColor tint(ClipType type);
QString loadingMessageKey(ClipType type);
QString loadingMessage(ClipType type);

// The colour a colour code stands for, with its alpha; nothing for text that is no code.
std::optional<QColor> color(QStringView colorCode);

} // namespace pinora::ClipTypeDisplay
