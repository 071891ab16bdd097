/*
 * Maps X11 selection targets to type identifiers and type identifiers back to the formats they are
 * offered under. An incoming target is first put into one spelling, then tried against the text
 * targets, a few fixed MIME names, the type registry and lastly the shape of an identifier. The
 * text target list serves twice: membership decides what reads as UTF-8 text, and position decides
 * which of several text targets wins. The way back can merge types, so a type that shares its
 * format with another may read back as that other one.
 */
#include "X11Targets.h"

#include "UniformType.h"

#include <QRegularExpression>

namespace pinora::X11Targets {
namespace {

// Text targets in the order they are worth reading.
const QStringList& textTargets()
{
    // Lookups here use normalized targets, so MIME entries must be lower-case without spaces
    // around the semicolon, or they would never match. The index is also the rank: UTF8_STRING is
    // 0 and TEXT is 4.
    static const QStringList targets{
        QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
        QStringLiteral("text/plain"),  QStringLiteral("STRING"),
        QStringLiteral("TEXT"),
    };
    return targets;
}

QString normalized(const QString& target)
{
    // Names without a slash are matched by exact case, so UTF8_STRING must come through untouched;
    // lower-casing it would miss the text list.
    if (!target.contains(QLatin1Char('/')))
        return target;
    QStringList pieces;
    // "text/plain; charset=UTF-8" splits into "text/plain" and " charset=UTF-8" and is rejoined as
    // "text/plain;charset=utf-8". Skipping empty parts also drops a trailing semicolon.
    for (const QString& piece : target.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        pieces.append(piece.trimmed().toLower());
    return pieces.join(QLatin1Char(';'));
}

bool looksLikeTypeIdentifier(const QString& target)
{
    // At least one dot is required, which keeps out single-word names such as TARGETS or
    // TIMESTAMP; an underscore fails as well.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9][A-Za-z0-9-]*)+$"));
    return pattern.match(target).hasMatch();
}

bool isTextType(const QString& typeIdentifier)
{
    // UTF-16 text is left out on purpose of its format: it has to go through the registry to be
    // offered with its charset.
    return typeIdentifier == TypeId::utf8PlainText || typeIdentifier == TypeId::plainText ||
           typeIdentifier == TypeId::text;
}

} // namespace

std::optional<QString> typeForTarget(const QString& target)
{
    const QString key = normalized(target);
    // This must precede the registry lookup, which resolves a bare "text/plain" to
    // public.plain-text rather than the UTF-8 type. "text/plain;charset=utf-16le" is not in the
    // list and so still reaches the registry.
    if (textTargets().contains(key))
        return TypeId::utf8PlainText;
    if (key == uriList)
        return TypeId::url;
    if (key == color)
        return TypeId::cocoaColor;
    if (key == QLatin1String("text/html"))
        return TypeId::html;
    if (key.contains(QLatin1Char('/'))) {
        if (const auto type = UniformType::fromMimeType(key))
            return type->identifier();
        return std::nullopt;
    }
    // The identifier is not looked up in the registry, so a well-formed but undeclared one is
    // returned as it stands.
    if (looksLikeTypeIdentifier(target))
        return target;
    return std::nullopt;
}

int rank(const QString& target)
{
    const qsizetype index = textTargets().indexOf(normalized(target));
    // Targets outside the text list share rank 0, so none of them ranks below another.
    return index < 0 ? 0 : int(index);
}

void BestTargets::offer(const QString& type, const QString& target)
{
    // A better target replaces the stored one but leaves the type's place in the order alone. If
    // STRING (3) is offered first and UTF8_STRING (0) later, the second wins; on equal ranks, as
    // with two rich-text MIME names, the first offered stays.
    const auto known = targetByType.constFind(type);
    if (known == targetByType.constEnd()) {
        types.append(type);
        targetByType.insert(type, target);
    } else if (rank(target) < rank(*known)) {
        targetByType.insert(type, target);
    }
}

bool isLatin1Text(const QString& target)
{
    return target == QLatin1String("STRING") || target == QLatin1String("TEXT");
}

QString formatForType(const QString& typeIdentifier)
{
    if (isTextType(typeIdentifier))
        return plainText;
    // Both URL types share one format, so the difference is lost in the target name and has to be
    // recovered from the entries through `typeForUri`.
    if (typeIdentifier == TypeId::url || typeIdentifier == TypeId::fileUrl)
        return uriList;
    if (typeIdentifier == TypeId::cocoaColor || typeIdentifier == TypeId::uikitColor)
        return color;
    if (const auto type = UniformType::fromIdentifier(typeIdentifier)) {
        // A dynamic type yields the MIME type it carries, so an unknown MIME target goes out under
        // its normalized name.
        const QString mime = type->preferredMimeType();
        if (!mime.isEmpty())
            return mime;
    }
    // Types without a MIME type (Pinora's card reference, Apple's rich-text bundles)
    // travel under their identifier, which reads back as the same type.
    return typeIdentifier;
}

QString typeForUri(const QString& uri)
{
    return uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? TypeId::fileUrl
                                                                       : TypeId::url;
}

} // namespace pinora::X11Targets
