/*
 * Reduces a card to the small value that lists show, and decides what text a card gives when it is
 * inserted. Both paths first turn the card's raw type into a ClipType and share one test for
 * text-like types, so an unknown raw type yields no text on either. Only insertion() asks for the
 * card's content; the list value is built from the preview.
 */
#include "ExtensionClip.h"

#include "ClipCard.h"
#include "ClipPreview.h"
#include "HTMLPlainText.h"

#include <QHashFunctions>

namespace pinora {

namespace {
bool isTextLike(std::optional<ClipType> type)
{
    return type && !hasBinaryContent(*type);
}
} // namespace

ExtensionClip::ExtensionClip(const QUuid& id, const QString& title, const QString& previewText,
                             ClipType type, const QString& canonicalUTI, bool isAwaitingContent)
    : id(id), title(title), previewText(previewText), type(type), canonicalUTI(canonicalUTI),
      isAwaitingContent(isAwaitingContent)
{
}

ExtensionClip::ExtensionClip(const ClipCard& card, const std::optional<QString>& storedPreview)
    : id(card.id()), title(card.title()), canonicalUTI(card.canonicalUTI())
{
    const QString source = storedPreview.value_or(card.previewText());
    const std::optional<ClipType> stored = clipTypeFromRawValue(card.typeRawValue());
    type = stored.value_or(ClipType::other);
    // A text card without a blob ID is not awaiting anything: it is listed with an empty preview.
    isAwaitingContent = isTextLike(stored) && card.blobID().has_value() && source.isEmpty();
    if (isTextLike(stored) && !isAwaitingContent)
        previewText = ClipPreview::prefix(source, previewLimit, previewMaxBytes);
}

std::optional<ExtensionInsertion> ExtensionClip::insertion(const ClipCard& card)
{
    const std::optional<ClipType> stored = clipTypeFromRawValue(card.typeRawValue());
    if (!isTextLike(stored))
        return std::nullopt;
    // Tested before the content is read, so that a card still waiting is not reported as noText.
    if (card.isAwaitingContent())
        return ExtensionInsertion::awaitingContent();
    const QString text =
        *stored == ClipType::richText ? HTMLPlainText::plainText(card.content()) : card.content();
    return text.isEmpty() ? ExtensionInsertion::noText() : ExtensionInsertion::insertText(text);
}

// Covers the same six fields as the defaulted operator==, so equal clips hash alike.
size_t qHash(const ExtensionClip& clip, size_t seed)
{
    return qHashMulti(seed, clip.id, clip.title, clip.previewText, rawValue(clip.type),
                      clip.canonicalUTI, clip.isAwaitingContent);
}

} // namespace pinora
