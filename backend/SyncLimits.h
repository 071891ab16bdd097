#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How content and texts fit the wire.
namespace pinora::SyncLimits {

// Where a card's content travels: inside its JSON body (`inline` is a keyword here),
// as a blob, or not at all.
enum class Placement { inlined, blob, tooLarge };

inline constexpr qint64 maxWireTitleBytes = 512;
inline constexpr qint64 maxInlineBytes = 65'536;
inline constexpr qint64 maxBlobBytes = 26'214'400;
inline constexpr qint64 maxClipTitleBytes = 1'024;
inline constexpr qint64 maxUTIBytes = 128;
// A MIME type: a type and a subtype of at most 127 characters each, as registered names are.
inline constexpr qint64 maxMimeBytes = 255;

Placement placement(qint64 byteCount);

// At most 512 UTF-8 bytes; a longer text is cut on a character boundary and loses its
// trailing white space, and nothing is left when only white space remained.
std::optional<QString> wireTitle(QStringView text);

// The folder name sent to the backend: never empty, at most 512 UTF-8 bytes.
QString wireName(QStringView name);

// A card's title and type identifier, cut on character boundaries, not trimmed.
QString wireClipTitle(QStringView title);
QString wireUTI(QStringView uti);

} // namespace pinora::SyncLimits
