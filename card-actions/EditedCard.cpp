/*
 * Takes a snapshot of a card by value and judges later edits against it. contentChange() decides
 * whether the editor's text differs in a way worth saving, and makeNewCard() builds on that
 * answer: changed text becomes a freshly classified card, unchanged content keeps its stored
 * formats.
 */
#include "EditedCard.h"

#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "ClipboardService.h"
#include "HTMLPlainText.h"
#include "L10n.h"
#include "TextHelpers.h"

#include <QMimeDatabase>

namespace pinora {

namespace {

std::optional<QString> formatNameOf(const ClipCard& card)
{
    if (card.type() != ClipType::other)
        return std::nullopt;
    // The default type is what the database gives for unknown data, so its description would say
    // nothing about the format; such cards take the general name below.
    const QMimeType mime = QMimeDatabase().mimeTypeForName(card.canonicalMime());
    if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    return l10n::text(QStringLiteral("clipType.other.foreign"));
}

std::optional<QString> lockedContentOf(const ClipCard& card)
{
    if (card.type() == ClipType::other)
        return std::nullopt;
    const QString preview =
        card.type() == ClipType::richText
            ? HTMLPlainText::plainText(card.content(), HTMLPlainText::previewScanLimit)
            : card.previewText();
    return preview.isEmpty() ? std::nullopt : std::optional<QString>(preview);
}

// Whether `text` is `old` with nothing but whitespace added before and after it.
bool onlyWhitespaceAdded(QStringView text, QStringView old)
{
    const QStringView core = withoutSurroundingWhitespace(text);
    const QStringView oldCore = withoutSurroundingWhitespace(old);
    if (core.toUtf8() != oldCore.toUtf8())
        return false;
    // Both cores are views into their own strings, so the pointer difference is the length of the
    // leading whitespace.
    const QStringView before = text.left(core.data() - text.data());
    const QStringView oldBefore = old.left(oldCore.data() - old.data());
    const QStringView after = text.mid(before.size() + core.size());
    const QStringView oldAfter = old.mid(oldBefore.size() + oldCore.size());
    // The old whitespace must survive next to the core. From " a" to "  a " passes, while from "
    // a" to "a" fails, so removing whitespace counts as a change.
    return before.endsWith(oldBefore) && after.startsWith(oldAfter);
}

} // namespace

EditedCard::EditedCard(const ClipCard& card)
    : id(card.id()), type(card.type()), folderID(card.folderID()), title(card.title()),
      content(card.content()), canonicalMime(card.canonicalMime()),
      canonicalUTI(card.canonicalUTI()), representationsData(card.representationsData()),
      formatName(formatNameOf(card)), lockedContent(lockedContentOf(card)),
      isAwaitingContent(card.isAwaitingContent())
{
}

bool EditedCard::hasEditableContent() const
{
    return !isAwaitingContent &&
           (type == ClipType::text || type == ClipType::link || type == ClipType::color);
}

std::optional<QString> EditedCard::contentChange(const QString& text) const
{
    if (!hasEditableContent() || text == content)
        return std::nullopt;
    // The result below is trimmed, so without this test turning " a" into " a " would save "a" and
    // drop a space the user never touched.
    if (onlyWhitespaceAdded(text, content))
        return std::nullopt;
    // Can be an empty string, which means the text was cleared and differs from no change at all.
    return withoutSurroundingWhitespace(text).toString();
}

std::shared_ptr<ClipCard> EditedCard::makeNewCard(const QString& newTitle,
                                                  const QString& text) const
{
    if (type == ClipType::image || type == ClipType::other || isAwaitingContent)
        return nullptr;
    if (const auto change = contentChange(text)) {
        if (change->isEmpty())
            return nullptr;
        // The new text may be of another type than the old card. The old MIME type and
        // representations describe the old content, so they are left behind.
        const ClipType detected = ClipboardService::detectType(*change);
        auto card = ClipCard::make(newTitle, *change, detected, nullptr);
        card->setCanonicalUTI(ClipboardService::defaultUTI(detected));
        return card;
    }
    // Rich text also arrives here, as contentChange() gives nothing for it. The stored content is
    // used rather than the editor's text, so the copied formats still match it.
    auto card = ClipCard::make(newTitle, content, type, nullptr);
    card->setCanonicalMime(canonicalMime);
    card->setCanonicalUTI(canonicalUTI);
    card->setRepresentationsData(representationsData);
    return card;
}

} // namespace pinora
