#pragma once

#include "ClipType.h"

#include <QString>

#include <optional>

namespace pinora {

class ClipCard;

// The fields of a card that its title, preview and second line are made from.
struct CardText {
    QString title;
    QString content;
    ClipType type = ClipType::other;
    QString canonicalUTI;
    bool isAwaitingContent = false;

    static CardText of(const ClipCard& card);
};

// What a card of the library shows in the grid, the tray panel and the home screen.
// Empty means no characters at all: a title of spaces is a title.
namespace CardDisplay {

// Most characters and UTF-8 bytes of a preview line.
inline constexpr int previewCharacters = 1000;
inline constexpr int previewBytes = 2048;

// The desktop's description of a type identifier (through its MIME type), or the
// localised "clipType.other.foreign" when there is none.
QString formatName(const QString& typeIdentifier);

// For cards of type other only.
std::optional<QString> formatName(const CardText& card);
// The title, else (type other) the format name.
std::optional<QString> heading(const CardText& card);
QString preview(const CardText& card);
QString displayTitle(const CardText& card);
// The card's second line.
QString bodyLine(const CardText& card);
QString awaitingContentText();

} // namespace CardDisplay
} // namespace pinora
