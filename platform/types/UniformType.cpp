/*
 * Maps between type identifiers and MIME types and answers whether one type is a kind of another.
 * A fixed table of declarations is turned once into lookup tables, which the methods of
 * UniformType read. A MIME type that the table does not know gets a dynamic identifier: a prefix
 * followed by the MIME type itself in base32, so it can be read back without storing anything.
 * Both directions rely on one normal form of a MIME type, lower case and without stray spaces.
 */
#include "UniformType.h"

#include <QHash>
#include <QMimeDatabase>
#include <QSet>

namespace pinora {
namespace {

// One row of the table. The first MIME type is the preferred one; a type without any can be
// reached by its identifier but not from a MIME type.
struct Declaration {
    QString identifier;
    QStringList parents;
    QStringList mimeTypes;
};

// The standard types the clipboard deals in, plus Pinora's own. Parents follow the
// usual hierarchy, so that a file URL is also a URL and HTML is also text.
QList<Declaration> declarations()
{
    auto l = [](std::initializer_list<const char*> items) {
        QStringList list;
        for (const char* item : items)
            list.append(QString::fromLatin1(item));
        return list;
    };
    // A parent may stand before or after its children, but it needs a row of its own for its
    // ancestors to be found. Row order decides which type is tried first when several share a MIME
    // type.
    return {
        {TypeId::item, {}, {}},
        {TypeId::content, {TypeId::item}, {}},
        {TypeId::compositeContent, {TypeId::content}, {}},
        {TypeId::data, {TypeId::item}, {}},
        {TypeId::directory, {TypeId::item}, {}},
        {TypeId::folder, {TypeId::directory}, l({"inode/directory"})},
        {TypeId::text, {TypeId::data, TypeId::content}, {}},
        {TypeId::plainText, {TypeId::text}, l({"text/plain"})},
        {TypeId::utf8PlainText, {TypeId::plainText}, l({"text/plain;charset=utf-8"})},
        {TypeId::utf16PlainText, {TypeId::plainText}, l({"text/plain;charset=utf-16le"})},
        {TypeId::utf16ExternalPlainText, {TypeId::plainText}, l({"text/plain;charset=utf-16"})},
        {QStringLiteral("public.delimited-values-text"), {TypeId::text}, {}},
        {QStringLiteral("public.comma-separated-values-text"),
         {QStringLiteral("public.delimited-values-text")},
         l({"text/csv", "text/comma-separated-values"})},
        {QStringLiteral("public.tab-separated-values-text"),
         {QStringLiteral("public.delimited-values-text")},
         l({"text/tab-separated-values"})},
        {QStringLiteral("public.utf8-tab-separated-values-text"),
         {QStringLiteral("public.tab-separated-values-text")},
         {}},
        {TypeId::html, {TypeId::text}, l({"text/html"})},
        {QStringLiteral("public.xml"), {TypeId::text}, l({"application/xml", "text/xml"})},
        {QStringLiteral("public.json"), {TypeId::text}, l({"application/json"})},
        {TypeId::rtf, {TypeId::text}, l({"text/rtf", "application/rtf", "text/richtext"})},
        {TypeId::rtfd, {TypeId::compositeContent}, {}},
        {QStringLiteral("com.apple.rtfd"), {TypeId::compositeContent}, {}},
        {TypeId::flatRtfd, {TypeId::data, TypeId::compositeContent}, {}},
        {TypeId::webArchive,
         {TypeId::data, TypeId::compositeContent},
         l({"application/x-webarchive"})},
        {TypeId::webKitCustomData, {TypeId::data}, {}},
        {TypeId::url, {TypeId::data}, l({"text/uri-list"})},
        {TypeId::fileUrl, {TypeId::url}, {}},
        {TypeId::image, {TypeId::data, TypeId::content}, {}},
        {TypeId::png, {TypeId::image}, l({"image/png"})},
        {TypeId::jpeg, {TypeId::image}, l({"image/jpeg"})},
        {TypeId::tiff, {TypeId::image}, l({"image/tiff"})},
        {TypeId::gif, {TypeId::image}, l({"image/gif"})},
        {TypeId::webP, {TypeId::image}, l({"image/webp"})},
        {TypeId::heif, {TypeId::image}, l({"image/heif"})},
        {TypeId::heic, {TypeId::image}, l({"image/heic"})},
        {TypeId::avif, {TypeId::image}, l({"image/avif"})},
        {QStringLiteral("com.microsoft.bmp"), {TypeId::image}, l({"image/bmp"})},
        {QStringLiteral("com.microsoft.ico"), {TypeId::image}, l({"image/vnd.microsoft.icon"})},
        {QStringLiteral("public.svg-image"), {TypeId::image}, l({"image/svg+xml"})},
        {QStringLiteral("com.adobe.pdf"),
         {TypeId::data, TypeId::compositeContent},
         l({"application/pdf"})},
        {QStringLiteral("public.audiovisual-content"), {TypeId::data, TypeId::content}, {}},
        {QStringLiteral("public.audio"), {QStringLiteral("public.audiovisual-content")}, {}},
        {QStringLiteral("public.movie"), {QStringLiteral("public.audiovisual-content")}, {}},
        {QStringLiteral("public.mp3"), {QStringLiteral("public.audio")}, l({"audio/mpeg"})},
        {QStringLiteral("public.mpeg-4"), {QStringLiteral("public.movie")}, l({"video/mp4"})},
        {TypeId::archive, {TypeId::data}, {}},
        {QStringLiteral("public.zip-archive"), {TypeId::archive}, l({"application/zip"})},
        {QStringLiteral("org.gnu.gnu-zip-archive"), {TypeId::archive}, l({"application/gzip"})},
        {QStringLiteral("public.tar-archive"), {TypeId::archive}, l({"application/x-tar"})},
        // Platform colours carry their own payload; only their identifiers matter here.
        {TypeId::cocoaColor, {TypeId::data}, {}},
        {TypeId::uikitColor, {TypeId::data}, {}},
        // A dragged card of this program; it conforms to nothing on purpose.
        {TypeId::cardReference, {}, {}},
    };
}

// Apart from the first table and typesByMime, the keys are identifiers exactly as declared, so a
// name from outside must pass through canonicalIdentifier before it is looked up.
struct Registry {
    // Keyed by the lower-cased identifier; identifiers compare case-insensitively.
    QHash<QString, QString> canonicalIdentifier;
    QHash<QString, QSet<QString>> ancestors; // identifier -> itself and every ancestor
    QHash<QString, QStringList> mimeTypes;
    QHash<QString, QStringList> typesByMime; // declaration order
};

// Walks up through the parents level by level. A flat RTFD reaches item both through data and
// through composite content; the set of seen names enters it once, and would also end the walk if
// the parents ever formed a loop.
QSet<QString> collectAncestors(const QString& identifier,
                               const QHash<QString, QStringList>& parents)
{
    QSet<QString> seen{identifier};
    QStringList pending = parents.value(identifier);
    while (!pending.isEmpty()) {
        const QString next = pending.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        pending += parents.value(next);
    }
    return seen;
}

const Registry& registry()
{
    static const Registry built = [] {
        Registry r;
        QHash<QString, QStringList> parents;
        const QList<Declaration> all = declarations();
        for (const Declaration& d : all) {
            r.canonicalIdentifier.insert(d.identifier.toLower(), d.identifier);
            parents.insert(d.identifier, d.parents);
            r.mimeTypes.insert(d.identifier, d.mimeTypes);
            for (const QString& mime : d.mimeTypes)
                r.typesByMime[mime].append(d.identifier);
        }
        // A second pass, because the walk needs the parents of all rows and a parent may be
        // declared later than its child.
        for (const Declaration& d : all)
            r.ancestors.insert(d.identifier, collectAncestors(d.identifier, parents));
        return r;
    }();
    return built;
}

const QString dynamicPrefix = QStringLiteral("dyn.m");
// The position of a letter is its value: a to z are 0 to 25, 2 to 7 are 26 to 31. unbase32 works
// out the same values from character ranges, so the two must change together.
const char base32Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

// Takes the bits five at a time from the top and writes no "=" at the end. "f" is 01100110: 01100
// is 12, "m"; the remaining 110 is filled up to 11000, 24, "y"; the result is "my".
QString base32(const QByteArray& bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        // Old bits fall off the top of the buffer, which does no harm: at most 12 bits are waiting
        // at any time, and the mask of 31 hides the rest.
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(base32Alphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(base32Alphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

// The reverse of base32, for lower case letters only. "my" gives 12 and 24, ten bits 0110011000:
// the first eight are "f" and two zeros remain. "mz" leaves 01 and is refused, as is a lone "a",
// whose five bits make no byte. So each run of bytes has one accepted spelling.
std::optional<QByteArray> unbase32(QStringView text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        int value = -1;
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            value = c.unicode() - 'a';
        else if (c >= QLatin1Char('2') && c <= QLatin1Char('7'))
            value = c.unicode() - '2' + 26;
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        // One test is enough: at most 7 bits are left over, and 5 more never make two bytes.
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    // Leftover bits are the padding of the last character and must be zero.
    if (bits >= 5 || (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

// "Text/Plain ; Charset=UTF-8" -> "text/plain;charset=utf-8".
QString normalizedMime(const QString& mimeType)
{
    // Empty pieces vanish, so "text/plain;" equals "text/plain". Parameter values are lowered too.
    QStringList pieces;
    for (const QString& piece : mimeType.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed().toLower();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces.join(QLatin1Char(';'));
}

// The MIME type a dynamic identifier was made from.
std::optional<QString> mimeOfDynamic(const QString& identifier)
{
    if (!identifier.startsWith(dynamicPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    // Identifiers compare without regard to case, while the decoder knows lower case only.
    const auto bytes =
        unbase32(QStringView(identifier).mid(dynamicPrefix.size()).toString().toLower());
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const QString mime = QString::fromUtf8(*bytes);
    // Accepts just what dynamicForMimeType could have produced. Invalid UTF-8 does not survive the
    // round trip, and a MIME type not in normal form would give one type a second identifier.
    if (mime.toUtf8() != *bytes || !mime.contains(QLatin1Char('/')) || normalizedMime(mime) != mime)
        return std::nullopt;
    return mime;
}

} // namespace

// Returns the declared spelling for a known type and lower case for a dynamic one, so that
// differently cased inputs end in the same identifier. Anything else gives no type.
std::optional<UniformType> UniformType::fromIdentifier(const QString& identifier)
{
    const auto found = registry().canonicalIdentifier.constFind(identifier.toLower());
    if (found != registry().canonicalIdentifier.constEnd())
        return UniformType(*found, false);
    if (mimeOfDynamic(identifier))
        return UniformType(identifier.toLower(), true);
    return std::nullopt;
}

std::optional<UniformType> UniformType::fromMimeType(const QString& mimeType,
                                                     const QString& conformingTo)
{
    const QString normalized = normalizedMime(mimeType);
    if (!normalized.contains(QLatin1Char('/')))
        return std::nullopt;
    // The part before the first ";", without parameters.
    const QString base = normalized.section(QLatin1Char(';'), 0, 0);

    // The full form goes first, so "text/plain;charset=utf-8" finds the UTF-8 type and not just
    // plain text. "text/html;charset=utf-8" has no row of its own and falls back to "text/html".
    QStringList candidates = registry().typesByMime.value(normalized);
    if (candidates.isEmpty())
        candidates = registry().typesByMime.value(base);
    if (candidates.isEmpty()) {
        // The shared MIME database knows aliases ("image/pjpeg", "application/x-gzip").
        static const QMimeDatabase database;
        const QMimeType known = database.mimeTypeForName(base);
        // When the database gives the same name back there is nothing new to look up.
        if (known.isValid() && known.name() != base)
            candidates = registry().typesByMime.value(known.name());
    }
    // The first candidate of the wanted kind wins.
    for (const QString& candidate : candidates) {
        const UniformType type(candidate, false);
        if (type.conforms(conformingTo))
            return type;
    }
    // A declared MIME type of the wrong kind ends here: asking for "image/png" as text must not
    // yield a dynamic type instead.
    if (!candidates.isEmpty())
        return std::nullopt;
    // Made from the normalized form with its parameters, so these can be read back later. Asked to
    // be text or an image, an unknown type gives nothing.
    const UniformType dynamic = dynamicForMimeType(normalized);
    if (dynamic.conforms(conformingTo))
        return dynamic;
    return std::nullopt;
}

// Expects a MIME type with a "/"; mimeOfDynamic would not read back an identifier made from
// anything else.
UniformType UniformType::dynamicForMimeType(const QString& mimeType)
{
    return UniformType(dynamicPrefix + base32(normalizedMime(mimeType).toUtf8()), true);
}

bool UniformType::conforms(const QString& other) const
{
    if (m_dynamic) {
        // A MIME type nobody declared is only known to be bytes.
        return other.compare(m_identifier, Qt::CaseInsensitive) == 0 || other == TypeId::data ||
               other == TypeId::item;
    }
    // An undeclared name stays as it is and is found in no set of ancestors, so the answer is no.
    const QString target = registry().canonicalIdentifier.value(other.toLower(), other);
    // The set holds the type itself, so a type conforms to itself.
    return registry().ancestors.value(m_identifier).contains(target);
}

// The first in the row, such as "text/csv" for comma-separated values; a null string when the type
// has none.
QString UniformType::preferredMimeType() const
{
    const QStringList all = mimeTypes();
    return all.isEmpty() ? QString() : all.first();
}

QStringList UniformType::mimeTypes() const
{
    if (m_dynamic) {
        // Decoded from the identifier, which is the one place where a dynamic type keeps its MIME
        // type.
        const auto mime = mimeOfDynamic(m_identifier);
        return mime ? QStringList{*mime} : QStringList{};
    }
    return registry().mimeTypes.value(m_identifier);
}

} // namespace pinora
