/*
 * Fits content and texts to the wire's byte limits. Text is measured in UTF-8 bytes, not in
 * QString's UTF-16 units, and wireName has further fallbacks where wireTitle leaves nothing.
 */
#include "SyncLimits.h"

#include "TextHelpers.h"
#include "Truncate.h"

namespace pinora::SyncLimits {

Placement placement(qint64 byteCount)
{
    // Both limits are inclusive: 65,536 bytes still go inline, 65,537 become a blob.
    if (byteCount <= maxInlineBytes)
        return Placement::inlined;
    if (byteCount <= maxBlobBytes)
        return Placement::blob;
    return Placement::tooLarge;
}

std::optional<QString> wireTitle(QStringView text)
{
    // A text within the limit comes back untouched, even an empty or blank one; only a cut text is
    // trimmed.
    if (utf8Length(text) <= maxWireTitleBytes)
        return text.toString();
    QString cut = Truncate::utf8(text, maxWireTitleBytes);
    trimTrailingWhitespaceInPlace(cut);
    if (cut.isEmpty())
        return std::nullopt;
    return cut;
}

namespace {

// Whole scalars while they fit: keeps a start even of a text whose first character
// alone is longer than the limit, where a cut between characters keeps nothing.
QString scalarPrefix(QStringView text, qint64 maxBytes)
{
    QString out;
    qint64 used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one scalar, so the cut never splits it.
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        const QStringView scalar = text.mid(i, width);
        const qint64 bytes = utf8Length(scalar);
        if (used + bytes > maxBytes)
            break;
        out.append(scalar);
        used += bytes;
        i += width;
    }
    return out;
}

} // namespace

QString wireName(QStringView name)
{
    if (auto title = wireTitle(name); title && !title->isEmpty())
        return *title;
    // Helps a name that starts with over 512 bytes of white space: the cut above leaves nothing,
    // the trimmed name keeps its words.
    const QStringView trimmed = withoutSurroundingWhitespace(name);
    if (auto title = wireTitle(trimmed); title && !title->isEmpty())
        return *title;
    const QString prefix = scalarPrefix(trimmed, maxWireTitleBytes);
    return prefix.isEmpty() ? QStringLiteral("Folder") : prefix;
}

QString wireClipTitle(QStringView title)
{
    return Truncate::utf8(title, maxClipTitleBytes);
}

QString wireUTI(QStringView uti)
{
    return Truncate::utf8(uti, maxUTIBytes);
}

} // namespace pinora::SyncLimits
