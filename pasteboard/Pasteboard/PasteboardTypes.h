#pragma once

#include "ClipRepresentation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The program's pasteboard vocabulary: the types it reads and writes, how type
// identifiers and MIME types translate, and which kind of content a type stands for.
namespace pinora::PasteboardTypes {

inline const QString colorJSON = QStringLiteral("application/vnd.pinora.color+json");
inline const QString colorArchive = QStringLiteral("application/vnd.pinora.color-archive");
inline const QString cocoaColor = QStringLiteral("com.apple.cocoa.pasteboard.color");
inline const QString octetStream = QStringLiteral("application/octet-stream");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString avif = QStringLiteral("public.avif");
const QSet<QString>& utf16TextUTIs();

// Kinds of content in the order they take precedence within one item.
enum class Kind {
    color = 0,
    image = 1,
    fileURL = 2,
    url = 3,
    richText = 4,
    plainText = 5,
    other = 6
};

// The kind of a raw value 0…6; nothing outside that range.
std::optional<Kind> kindFromRawValue(int raw);

Kind kind(const QString& uti);
// The smallest kind among the types; `other` for none.
Kind primaryKind(const QStringList& utis);

// The best type of that kind among `utis`, or nothing when none has it.
std::optional<QString> preferredType(const QStringList& utis, Kind kind);
// Smaller is better: animated and modern formats before PNG and JPEG, TIFF last.
int imagePriority(const QString& uti);

// Never empty: unknown types are "application/octet-stream".
QString mimeType(const QString& uti);
// The type of a MIME type (parameters allowed); nothing when no type fits.
std::optional<QString> uti(const QString& mime);

// Whether a representation of this MIME type means anything only to the other platform.
bool isPlatformOnly(const QString& mime);

// UTF-16 text is stored as the UTF-8 it was decoded to.
QString normalizedTextUTI(const QString& uti);

QList<ClipRepresentation> fillingMissingUTIs(QList<ClipRepresentation> representations);

int storagePriority(const QString& mime);
// At most 16 representations of at most 150 KiB each, within 240 Ki of Base64, the
// most useful (then the smallest) first.
QList<ClipRepresentation> storedRepresentations(const QList<ClipRepresentation>& representations);

// A "file://" URL written as text (any case of the scheme, surrounding whitespace).
std::optional<QUrl> fileURL(const QString& text);
bool isFileURL(const QUrl& url);
// A known type of a document, an archive or a folder (what a file stands for).
bool isDocumentType(const QString& uti);
bool isFileItem(const QStringList& utis, const std::optional<QUrl>& url,
                const std::optional<QString>& text);

} // namespace pinora::PasteboardTypes
