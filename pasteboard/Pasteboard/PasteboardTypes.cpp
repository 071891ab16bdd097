/*
 * Sorts pasteboard types into kinds, translates between type identifiers and MIME types, and picks
 * which representations to keep. Fixed tables and identifier checks answer first, and the
 * UniformType registry is asked about what they do not cover. The kind of a type drives the choice
 * of a preferred type and the test for file items, while storage ranks by MIME type alone. Apart
 * from constant tables built on first use there is no state, so the functions can be called in any
 * order.
 */
#include "PasteboardTypes.h"

#include "TextHelpers.h"
#include "UniformType.h"

#include <QHash>

#include <algorithm>

namespace pinora::PasteboardTypes {
namespace {

// Not the inverse of utiByMIME: several identifiers share one MIME type, and the way back yields
// just one of them. A file URL becomes "text/uri-list", which translates back to the plain URL
// type. HTML has no entry here, so mimeType asks the registry for it.
const QHash<QString, QString>& mimeByUTI()
{
    static const QHash<QString, QString> table{
        {TypeId::url, QStringLiteral("text/uri-list")},
        {TypeId::fileUrl, QStringLiteral("text/uri-list")},
        {TypeId::text, QStringLiteral("text/plain")},
        {TypeId::plainText, QStringLiteral("text/plain")},
        {TypeId::utf8PlainText, QStringLiteral("text/plain")},
        {TypeId::utf16PlainText, QStringLiteral("text/plain;charset=utf-16le")},
        {TypeId::utf16ExternalPlainText, QStringLiteral("text/plain;charset=utf-16")},
        {TypeId::rtf, QStringLiteral("text/rtf")},
        {TypeId::rtfd, QStringLiteral("application/vnd.apple.rtfd")},
        {TypeId::flatRtfd, QStringLiteral("application/vnd.apple.flat-rtfd")},
        {TypeId::webArchive, QStringLiteral("application/x-webarchive")},
        {TypeId::webKitCustomData, QStringLiteral("application/vnd.apple.webkit-custom-data")},
        {TypeId::uikitColor, colorArchive},
        {TypeId::cocoaColor, colorArchive},
        {QStringLiteral("public.utf8-tab-separated-values-text"),
         QStringLiteral("text/tab-separated-values")},
        {QStringLiteral("public.tab-separated-values-text"),
         QStringLiteral("text/tab-separated-values")},
        {QStringLiteral("public.comma-separated-values-text"), QStringLiteral("text/csv")},
    };
    return table;
}

const QHash<QString, QString>& utiByMIME()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("text/plain"), TypeId::utf8PlainText},
        {QStringLiteral("text/html"), TypeId::html},
        {QStringLiteral("text/rtf"), TypeId::rtf},
        {QStringLiteral("text/uri-list"), TypeId::url},
        {QStringLiteral("application/vnd.apple.rtfd"), TypeId::rtfd},
        {QStringLiteral("application/vnd.apple.flat-rtfd"), TypeId::flatRtfd},
        {QStringLiteral("application/x-webarchive"), TypeId::webArchive},
        {QStringLiteral("application/vnd.apple.webkit-custom-data"), TypeId::webKitCustomData},
        {colorArchive, TypeId::uikitColor},
        {QStringLiteral("text/tab-separated-values"),
         QStringLiteral("public.utf8-tab-separated-values-text")},
        {QStringLiteral("text/csv"), QStringLiteral("public.comma-separated-values-text")},
    };
    return table;
}

int richTextPriority(const QString& uti)
{
    if (uti == TypeId::html)
        return 0;
    if (uti == TypeId::rtf)
        return 1;
    if (uti == TypeId::rtfd || uti == TypeId::flatRtfd)
        return 2;
    if (uti == TypeId::webArchive)
        return 3;
    return 4;
}

int plainTextPriority(const QString& uti)
{
    if (uti == TypeId::utf8PlainText)
        return 0;
    if (uti == TypeId::plainText || uti == TypeId::text)
        return 1;
    return 2;
}

// Ranks a type within its kind, smaller being better. Kinds without a ranking give 0 throughout,
// which leaves the choice in preferredType to the order of the identifiers.
int priority(const QString& uti, Kind kind)
{
    switch (kind) {
    case Kind::image:
        return imagePriority(uti);
    case Kind::richText:
        return richTextPriority(uti);
    case Kind::plainText:
        return plainTextPriority(uti);
    default:
        return 0;
    }
}

// Blanks of a MIME parameter: spaces, tabs and other space separators, not line breaks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& piece)
{
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && isBlank(piece.at(start)))
        ++start;
    while (end > start && isBlank(piece.at(end - 1)))
        --end;
    return piece.mid(start, end - start);
}

// Unwraps a quoted charset value. Quotes and spaces come off both ends in any mixture, while those
// inside the value stay.
QString trimmedQuotesAndSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto strip = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char(' '); };
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Answers for a text/plain charset; nothing for charsets we cannot name.
std::optional<QString> utiForCharset(const QString& charset)
{
    // ASCII text is already valid UTF-8, so it needs no type of its own.
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8") ||
        charset == QLatin1String("us-ascii"))
        return TypeId::utf8PlainText;
    if (charset == QLatin1String("utf-16le"))
        return TypeId::utf16PlainText;
    if (charset == QLatin1String("utf-16") || charset == QLatin1String("utf-16be"))
        return TypeId::utf16ExternalPlainText;
    return std::nullopt;
}

} // namespace

const QSet<QString>& utf16TextUTIs()
{
    static const QSet<QString> set{TypeId::utf16PlainText, TypeId::utf16ExternalPlainText};
    return set;
}

std::optional<Kind> kindFromRawValue(int raw)
{
    // The range test relies on the kinds being numbered without gaps and on `other` being the
    // last; a kind added after it would be refused here.
    if (raw < 0 || raw > int(Kind::other))
        return std::nullopt;
    return Kind(raw);
}

Kind kind(const QString& uti)
{
    // Colours, RTFD and web archives are recognised by identifier before the registry is asked, so
    // their kind does not depend on what the registry knows or which types they conform to.
    if (uti == TypeId::uikitColor || uti == TypeId::cocoaColor)
        return Kind::color;
    if (uti == TypeId::rtfd || uti == TypeId::flatRtfd || uti == TypeId::webArchive)
        return Kind::richText;
    const auto type = UniformType::fromIdentifier(uti);
    if (!type)
        return Kind::other;
    if (type->conforms(TypeId::image))
        return Kind::image;
    // A file URL is also a URL, and HTML and RTF are also text: test the narrower first.
    if (type->conforms(TypeId::fileUrl))
        return Kind::fileURL;
    if (type->conforms(TypeId::url))
        return Kind::url;
    if (type->conforms(TypeId::html) || type->conforms(TypeId::rtf))
        return Kind::richText;
    if (type->conforms(TypeId::text))
        return Kind::plainText;
    return Kind::other;
}

// Relies on the numeric order of Kind being the order of precedence: plain text (5) together with
// an image (1) gives image.
Kind primaryKind(const QStringList& utis)
{
    Kind smallest = Kind::other;
    for (const QString& uti : utis)
        smallest = std::min(smallest, kind(uti));
    return smallest;
}

int imagePriority(const QString& uti)
{
    if (uti == TypeId::gif)
        return 0;
    if (uti == TypeId::webP)
        return 1;
    if (uti == TypeId::heic || uti == TypeId::heif || uti == avif)
        return 2;
    if (uti == TypeId::png)
        return 3;
    if (uti == TypeId::jpeg)
        return 4;
    // TIFF ranks behind even the image types not named here, which get 5, so it is chosen only
    // when no other image type is offered.
    if (uti == tiff)
        return 9;
    return 5;
}

std::optional<QString> preferredType(const QStringList& utis, Kind wanted)
{
    std::optional<QString> best;
    int bestPriority = 0;
    for (const QString& uti : utis) {
        if (kind(uti) != wanted)
            continue;
        const int p = priority(uti, wanted);
        // On equal priority the smaller identifier wins, so the result does not depend on the
        // order of the list: "com.apple.flat-rtfd" is preferred to "public.rtfd", both of priority
        // 2. The first match is taken whatever its priority, because bestPriority means nothing
        // until then.
        if (!best || p < bestPriority || (p == bestPriority && uti < *best)) {
            best = uti;
            bestPriority = p;
        }
    }
    return best;
}

QString mimeType(const QString& uti)
{
    // The table comes before the registry, so its entries hold even where the registry prefers
    // another MIME type.
    const auto found = mimeByUTI().constFind(uti);
    if (found != mimeByUTI().constEnd())
        return *found;
    if (const auto type = UniformType::fromIdentifier(uti)) {
        const QString preferred = type->preferredMimeType();
        if (!preferred.isEmpty())
            return preferred;
    }
    return octetStream;
}

// Splits off the parameters, then tries the charset, the table and the registry in that order. For
// Text/Plain; charset="UTF-16LE" the base becomes "text/plain", the parameter is lowered, its
// first 8 characters ("charset=") are cut and the quotes stripped, and "utf-16le" gives the UTF-16
// type. Parameters of other MIME types are ignored.
std::optional<QString> uti(const QString& mime)
{
    QStringList pieces;
    for (const QString& piece : mime.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        pieces.append(trimmedBlanks(piece));
    // An empty text or one of semicolons alone leaves no pieces, and first() must not be called on
    // an empty list.
    const QString base = pieces.isEmpty() ? mime : pieces.first().toLower();

    if (base == QLatin1String("text/plain")) {
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const QString lowered = pieces.at(i).toLower();
            // The first charset parameter decides. An unknown charset yields nothing instead of
            // falling through to the table, which would label the bytes as UTF-8.
            if (lowered.startsWith(QLatin1String("charset=")))
                return utiForCharset(trimmedQuotesAndSpaces(lowered.mid(8)));
        }
    }
    const auto found = utiByMIME().constFind(base);
    if (found != utiByMIME().constEnd())
        return *found;
    const auto type = UniformType::fromMimeType(base, TypeId::data);
    // A dynamic type is only a placeholder for a MIME type that no declared type matches, so it
    // counts as no answer.
    if (!type || type->isDynamic())
        return std::nullopt;
    return type->identifier();
}

// Compares the whole text, so the MIME type must come in lower case and without parameters.
bool isPlatformOnly(const QString& mime)
{
    static const QSet<QString> platformOnly{
        colorArchive,
        QStringLiteral("application/vnd.apple.rtfd"),
        QStringLiteral("application/vnd.apple.flat-rtfd"),
        QStringLiteral("application/x-webarchive"),
        QStringLiteral("application/vnd.apple.webkit-custom-data"),
    };
    return platformOnly.contains(mime);
}

QString normalizedTextUTI(const QString& uti)
{
    // Only the label changes here; the data has to be converted separately.
    return utf16TextUTIs().contains(uti) ? TypeId::utf8PlainText : uti;
}

// Works on its own copy of the list, so the caller's stays as it was. Identifiers already present
// are kept, and one whose MIME type has no translation stays empty.
QList<ClipRepresentation> fillingMissingUTIs(QList<ClipRepresentation> representations)
{
    for (ClipRepresentation& representation : representations) {
        if (!representation.uti.isEmpty())
            continue;
        if (const auto found = uti(representation.mime))
            representation.uti = *found;
    }
    return representations;
}

int storagePriority(const QString& mime)
{
    static const QHash<QString, int> priorities{
        {QStringLiteral("text/html"), 0},
        {QStringLiteral("text/rtf"), 1},
        {QStringLiteral("text/plain"), 2},
        {QStringLiteral("text/uri-list"), 3},
        {colorArchive, 4},
        {colorJSON, 4},
        {QStringLiteral("text/tab-separated-values"), 5},
        {QStringLiteral("text/csv"), 5},
        {QStringLiteral("application/vnd.apple.rtfd"), 6},
        {QStringLiteral("application/vnd.apple.flat-rtfd"), 6},
        {QStringLiteral("application/vnd.apple.webkit-custom-data"), 7},
        {QStringLiteral("application/x-webarchive"), 7},
    };
    // Everything unlisted, images included, ranks last with 8. The match is exact, so
    // "text/plain;charset=utf-16le" gets 8 and not the 2 of "text/plain".
    return priorities.value(mime, 8);
}

QList<ClipRepresentation> storedRepresentations(const QList<ClipRepresentation>& representations)
{
    constexpr qsizetype largestKept = 153'600;
    constexpr qint64 base64Budget = 245'760;
    constexpr qsizetype mostKept = 16;

    QList<ClipRepresentation> candidates;
    for (const ClipRepresentation& representation : representations) {
        // Empty representations are dropped before the sort; being the smallest of their rank,
        // they would otherwise take up places among the 16.
        if (!representation.data.isEmpty() && representation.data.size() <= largestKept)
            candidates.append(representation);
    }
    // The stable sort keeps the given order among representations equal in both rank and size, so
    // the same input gives the same selection.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ClipRepresentation& a, const ClipRepresentation& b) {
                         const int pa = storagePriority(a.mime);
                         const int pb = storagePriority(b.mime);
                         if (pa != pb)
                             return pa < pb;
                         return a.data.size() < b.data.size();
                     });

    QList<ClipRepresentation> kept;
    qint64 budget = base64Budget;
    for (const ClipRepresentation& representation : candidates) {
        const qint64 cost = representation.base64Bytes();
        // One that does not fit is skipped without ending the loop, so smaller ones behind it
        // still get their chance. At four characters for three bytes, HTML of 153,600 bytes costs
        // 204,800 and leaves 40,960; RTF of 60,000 bytes would cost 80,000 and is passed over, but
        // plain text of 3,000 bytes costs 4,000 and is kept.
        if (kept.size() < mostKept && cost <= budget) {
            kept.append(representation);
            budget -= cost;
        }
    }
    return kept;
}

std::optional<QUrl> fileURL(const QString& text)
{
    const QString trimmed = withoutSurroundingWhitespace(text).toString();
    if (trimmed.left(7).toLower() != QLatin1String("file://"))
        return std::nullopt;
    // Whitespace within the text means it is more than a single URL, such as a list over several
    // lines. Whole code points are tested, not the halves of surrogate pairs.
    const auto scalars = trimmed.toUcs4();
    if (std::any_of(scalars.cbegin(), scalars.cend(),
                    [](char32_t c) { return isWhitespaceOrNewline(c); }))
        return std::nullopt;
    const QUrl url(QStringLiteral("file://") + trimmed.mid(7), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

bool isFileURL(const QUrl& url)
{
    // The fully encoded form writes a space in a path as "%20"; a literal space would make fileURL
    // refuse it.
    return fileURL(url.toString(QUrl::FullyEncoded)).has_value();
}

bool isDocumentType(const QString& uti)
{
    const auto type = UniformType::fromIdentifier(uti);
    return type && (type->conforms(TypeId::content) || type->conforms(TypeId::archive) ||
                    type->conforms(TypeId::directory));
}

// The URL and the text are tried before the types, since either one settles the matter whatever
// types are listed.
bool isFileItem(const QStringList& utis, const std::optional<QUrl>& url,
                const std::optional<QString>& text)
{
    if (url && isFileURL(*url))
        return true;
    if (text && fileURL(*text))
        return true;
    for (const QString& uti : utis) {
        const Kind k = kind(uti);
        if (k == Kind::fileURL)
            return true;
        // Only types without a kind of their own are tested as documents. Images and RTF conform
        // to the general content type too, and without this condition every copied picture would
        // count as a file.
        if (k == Kind::other && isDocumentType(uti))
            return true;
    }
    return false;
}

} // namespace pinora::PasteboardTypes
