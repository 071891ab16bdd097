/*
 * Builds cards in memory and puts typed accessors over the raw values that StoredCard keeps. A
 * card from make() is in no context; ClipCreation::save later checks its size, refreshes its
 * preview, gives it its place and inserts it. Folder object and folderID are separate values, as
 * are type, MIME and preview, so changing one leaves the others as they were.
 */
#include "ClipCard.h"

#include "ClipPreview.h"
#include "ClipQueries.h"
#include "Folder.h"
#include "SortKeys.h"

namespace pinora {

std::shared_ptr<ClipCard> ClipCard::make(const QString& title, const QString& content,
                                         ClipType type, const std::shared_ptr<Folder>& folder)
{
    auto card = std::make_shared<ClipCard>(NewRecord{});
    card->setId(QUuid::createUuid());
    card->setTitle(title);
    card->setContent(content);
    card->setPreviewText(ClipPreview::text(content, type));
    card->setTypeRawValue(rawValue(type));
    card->setCanonicalMime(pinora::canonicalMime(type));
    card->setFolder(folder);
    // Folder queries match on folderID, not on the folder object, so both must name the same
    // folder.
    card->setFolderID(folder ? std::optional<QUuid>(folder->id()) : std::nullopt);
    card->setCreatedAt(QDateTime::currentDateTimeUtc());
    // A second clock reading, so it can be slightly later than createdAt; ClipCreation::save sets
    // it back to createdAt when it inserts the card.
    card->setUpdatedAt(QDateTime::currentDateTimeUtc());
    // Every new card starts with this same key; ClipCreation::save replaces it with one in front
    // of the folder's other live cards.
    card->setSortKey(SortKeys::pad(SortKeys::base));
    card->setNeedsSync(true);
    card->setServerKnown(false);
    return card;
}

std::shared_ptr<Folder> ClipCard::folder() const
{
    return std::dynamic_pointer_cast<Folder>(storedFolder());
}

void ClipCard::setFolder(const std::shared_ptr<Folder>& folder)
{
    setStoredFolder(folder);
}

ClipType ClipCard::type() const
{
    return clipTypeFromRawValue(typeRawValue()).value_or(ClipType::other);
}

void ClipCard::setType(ClipType type)
{
    setTypeRawValue(rawValue(type));
}

bool ClipCard::hasBinaryContent() const
{
    return pinora::hasBinaryContent(type());
}

bool ClipCard::isAwaitingContent() const
{
    if (hasBinaryContent() || !blobID().has_value())
        return false;
    // A body that arrived may be large: the store says whether it is empty without it.
    if (!isLoaded(CardKey::content.index) && modelContext()) {
        // Without an answer from the store, control falls through to content().
        if (const auto empty = ClipQueries::storedContentIsEmpty(*this, *modelContext()))
            return *empty;
    }
    return content().isEmpty();
}

bool ClipCard::mayBeOnBackend() const
{
    // Any one flag is enough, so an attempted push counts even while serverKnown is false.
    return serverKnown() || extensionUploadPending() || pushAttempted();
}

QDateTime ClipCard::recencyDate() const
{
    const QDateTime created = createdAt();
    const std::optional<QDateTime> used = lastUsedAt();
    return used && *used >= created ? *used : created;
}

QList<ClipRepresentation> ClipCard::representations() const
{
    const std::optional<QByteArray> data = representationsData();
    if (!data)
        return {};
    return ClipRepresentation::decodeList(*data).value_or(QList<ClipRepresentation>{});
}

void ClipCard::setRepresentations(const QList<ClipRepresentation>& representations)
{
    if (representations.isEmpty())
        setRepresentationsData(std::nullopt);
    else
        setRepresentationsData(ClipRepresentation::encodeList(representations));
}

void ClipCard::refreshPreview()
{
    const QString preview = ClipPreview::text(content(), type());
    if (preview != previewText())
        setPreviewText(preview);
}

} // namespace pinora
