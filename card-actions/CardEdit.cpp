/*
 * Applies an edit to a card in memory and saves it, undoing the memory changes if the save fails.
 * The order matters: existence and size are checked first, the card is refreshed and checked for
 * deletion again, and only then are its values captured and overwritten. Refusals travel as errors
 * in this code's own domain, which callers turn back into a failure kind; store errors pass
 * through unchanged.
 */
#include "CardEdit.h"

#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "ContentLimits.h"
#include "ModelContext.h"
#include "TextHelpers.h"

#include <QDateTime>

namespace pinora::CardEdit {

CardValues CardValues::of(const ClipCard& card)
{
    // Values are matched to fields by position, and several neighbours are strings, so a swapped
    // pair would still compile; keep the declaration order.
    return {card.title(),         card.content(),      card.typeRawValue(),
            card.canonicalMime(), card.canonicalUTI(), card.representationsData(),
            card.blobID(),        card.updatedAt(),    card.needsSync()};
}

void CardValues::restore(ClipCard& card) const
{
    card.setTitle(title);
    card.setContent(content);
    card.setTypeRawValue(typeRawValue);
    card.setCanonicalMime(canonicalMime);
    card.setCanonicalUTI(canonicalUTI);
    card.setRepresentationsData(representationsData);
    card.setBlobID(blobID);
    card.setUpdatedAt(updatedAt);
    card.setNeedsSync(needsSync);
    card.refreshPreview();
}

void setTextContent(ClipCard& card, const QString& text)
{
    const ClipType type = ClipboardService::detectType(text);
    card.setContent(text);
    card.setType(type);
    card.setCanonicalMime(canonicalMime(type));
    card.setCanonicalUTI(ClipboardService::defaultUTI(type));
    card.setRepresentationsData(std::nullopt);
    card.setBlobID(std::nullopt);
    card.refreshPreview();
}

Error error(Failure failure)
{
    return Error{domain, qint64(failure),
                 failure == Failure::cardDeleted ? QStringLiteral("the card was deleted")
                                                 : QStringLiteral("the content is too large")};
}

std::optional<Failure> failure(const Error& error)
{
    // Codes mean something only within their domain: code 1 from elsewhere must not read as a
    // deleted card.
    if (error.domain != domain)
        return std::nullopt;
    // Checked before the cast, so an unknown code such as 3 gives nothing instead of an unnamed
    // enum value.
    if (error.code == qint64(Failure::cardDeleted) ||
        error.code == qint64(Failure::contentTooLarge))
        return Failure(error.code);
    return std::nullopt;
}

bool cardExists(const ClipCard& card, const QUuid& id, ModelContext& context)
{
    if (!card.isAttached())
        return false;
    FetchDescriptor<ClipCard> stored;
    stored.predicate = CardKey::id == id && CardKey::deletedAt.isNull();
    stored.limit = 1;
    auto count = context.fetchCount(stored);
    return count && *count > 0;
}

Status save(const std::shared_ptr<ClipCard>& card, const QUuid& id,
            const std::optional<QString>& title, const std::optional<QString>& content,
            ModelContext& context)
{
    // Comes before the no-change return, so even an empty edit reports a deleted card.
    if (!card || !cardExists(*card, id, context))
        return error(Failure::cardDeleted);
    if (!title && !content)
        return {};
    // The limit is inclusive and counts UTF-8 bytes, not characters: "é" counts as two.
    if (content && utf8Length(*content) > ContentLimits::maxBytes)
        return error(Failure::contentTooLarge);
    if (auto refreshed = card->refreshFromStore(context); !refreshed)
        return refreshed.error();
    if (card->deletedAt()) {
        // What the refresh brought in is the store's own; keeping it costs nothing.
        (void)context.save();
        return error(Failure::cardDeleted);
    }

    // Captured after the refresh, so a rollback returns to the store's latest values and not to
    // stale ones.
    const CardValues before = CardValues::of(*card);
    if (title)
        card->setTitle(*title);
    // An empty string is still a change and clears the content; only an absent value leaves it
    // alone.
    if (content)
        setTextContent(*card, *content);
    card->setUpdatedAt(QDateTime::currentDateTimeUtc());
    card->setNeedsSync(true);
    if (auto saved = context.save(); !saved) {
        before.restore(*card);
        return saved.error();
    }
    return {};
}

} // namespace pinora::CardEdit
