/*
 * Cuts the stored preview out of a card's content. Plain kinds of text go straight to prefix, rich
 * text is first turned into plain text under a scan limit, and binary types get an empty preview.
 * prefix walks the text cluster by cluster with a single Graphemes object and counts characters
 * and UTF-8 bytes as it goes.
 */
#include "ClipPreview.h"

#include "Graphemes.h"
#include "HTMLPlainText.h"
#include "TextHelpers.h"

namespace pinora::ClipPreview {

namespace {

// The first cluster boundary at or after `position` that does not start a whitespace
// character.
qsizetype skipWhitespaceCharacters(Graphemes& graphemes, qsizetype position)
{
    const QStringView text = graphemes.text();
    while (position < text.size()) {
        const qsizetype next = graphemes.nextBoundary(position);
        if (!isWhitespaceCharacter(text.sliced(position, next - position))) {
            break;
        }
        position = next;
    }
    return position;
}

} // namespace

QString text(QStringView content, ClipType type)
{
    QString preview;
    switch (type) {
    case ClipType::text:
    case ClipType::link:
    case ClipType::color:
        preview = prefix(content, storedLength, storedMaxBytes);
        break;
    case ClipType::richText:
        preview = prefix(HTMLPlainText::plainText(content, HTMLPlainText::previewScanLimit),
                         storedLength, storedMaxBytes);
        break;
    case ClipType::image:
    case ClipType::other:
        return {};
    }
    // Content of nothing but whitespace ends up here, while empty content keeps its empty preview.
    if (preview.isEmpty() && !content.isEmpty()) {
        return noReadableText;
    }
    return preview;
}

QString prefix(QStringView text, int characters, int maxBytes)
{
    if (characters < 1) {
        return {};
    }
    Graphemes graphemes(text);
    qsizetype runStart = skipWhitespaceCharacters(graphemes, 0);
    qsizetype runEnd = runStart;
    qsizetype taken = 0;
    qsizetype bytes = 0;
    while (runEnd < text.size() && taken < characters) {
        const qsizetype next = graphemes.nextBoundary(runEnd);
        const qsizetype length = utf8Length(text.sliced(runEnd, next - runEnd));
        // A cluster is taken whole or not at all: with maxBytes 5, "ééé" at two bytes each stops
        // after two, since 4 + 2 exceeds 5.
        if (bytes + length <= maxBytes) {
            bytes += length;
            ++taken;
            runEnd = next;
            continue;
        }
        if (taken > 0) {
            break;
        }
        // A single character larger than the whole budget (a letter buried under
        // combining marks) would leave the preview empty; start after it instead.
        runStart = skipWhitespaceCharacters(graphemes, next);
        // taken and bytes are still 0 here, so the walk goes on as if the text began at this
        // point.
        runEnd = runStart;
    }
    // Inner and trailing whitespace has counted towards both limits, so the result can be shorter
    // than asked: "ab cd" cut to 3 characters gives "ab".
    return withoutSurroundingWhitespace(text.sliced(runStart, runEnd - runStart)).toString();
}

} // namespace pinora::ClipPreview
