#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "SortKeyRenumbering.h"
#include "SortKeys.h"
#include "StoreWrite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pinora {

namespace {

// The configuration whose store a reader can open, or none for stores in memory.
const ModelConfiguration* storeOnDisk(const ModelContext& context)
{
    const ModelConfiguration& configuration = context.configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty())
        return nullptr;
    return &configuration;
}

// A body held below this size is read again on every refresh: a text that was awaited is
// filled in without a new date, and reading a short one costs nothing.
constexpr qsizetype bodyRereadBytes = 64 * 1024;

// Whether a refresh takes the store's body over the one the card holds: always over one
// written here and not yet saved, as for every other value; a body that has not loaded
// loads from the store when read anyway; a large one held as saved only when the store's
// copy is newer, since reading it again is what held up the window after every copy of a
// card of many megabytes.
bool takesStoredBody(const ClipCard& card, int property, qsizetype heldBytes, bool storeIsNewer)
{
    if (card.hasChanged(property))
        return true;
    return card.isLoaded(property) && (storeIsNewer || heldBytes < bodyRereadBytes);
}

void refreshBodies(ClipCard& card, const ClipCard& from, bool storeIsNewer)
{
    const int content = CardKey::content.index;
    const qsizetype contentBytes = card.isLoaded(content) ? card.content().size() : 0;
    if (takesStoredBody(card, content, contentBytes, storeIsNewer))
        card.setContent(from.content());
    const int representations = CardKey::representationsData.index;
    const qsizetype representationBytes =
        card.isLoaded(representations) ? card.representationsData().value_or(QByteArray()).size()
                                       : 0;
    if (takesStoredBody(card, representations, representationBytes, storeIsNewer))
        card.setRepresentationsData(from.representationsData());
}

struct StoredOrder {
    QString sortKey;
    QDateTime updatedAt;
    bool needsSync = true;
};

FetchDescriptor<ClipCard> liveCardsOf(const QUuid& folderID, const std::optional<QUuid>& excluding)
{
    FetchDescriptor<ClipCard> descriptor;
    auto predicate = CardKey::folderID == folderID && CardKey::deletedAt.isNull();
    if (excluding)
        predicate = std::move(predicate) && CardKey::id != *excluding;
    descriptor.predicate = std::move(predicate);
    descriptor.fetchOnly(CardKey::id, CardKey::sortKey, CardKey::updatedAt, CardKey::needsSync);
    // Unsaved new cards and unsaved moves count: two cards must never be handed one key.
    descriptor.includePendingChanges = true;
    return descriptor;
}

} // namespace

QList<SortDescriptor<CardRow>> ClipCard::folderSort()
{
    return {CardKey::sortKey.ascending(), CardKey::id.ascending()};
}

bool ClipCard::folderOrder(const ClipCard& a, const ClipCard& b)
{
    const QString keyA = a.sortKey();
    const QString keyB = b.sortKey();
    if (keyA != keyB)
        return keyA < keyB;
    // The bytes of an id order like its upper-case text, which is what the store sorts.
    return a.id().toRfc4122() < b.id().toRfc4122();
}

bool ClipCard::folderOrder(const std::shared_ptr<ClipCard>& a, const std::shared_ptr<ClipCard>& b)
{
    return folderOrder(*a, *b);
}

Result<QList<std::shared_ptr<ClipCard>>>
ClipCard::orderedForWriting(const QUuid& folderID, ModelContext& context,
                            const std::optional<QUuid>& excluding, ModelContext* reader)
{
    const FetchDescriptor<ClipCard> descriptor = liveCardsOf(folderID, excluding);
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    QList<std::shared_ptr<ClipCard>> cards = std::move(*fetched);

    if (const ModelConfiguration* configuration = storeOnDisk(context)) {
        std::unique_ptr<ModelContext> ownReader;
        if (!reader) {
            auto opened = ClipStore::makeReadingContext(*configuration);
            if (!opened)
                return opened.error();
            ownReader = std::move(*opened);
            reader = ownReader.get();
        }
        auto stored = reader->fetch(descriptor);
        if (!stored)
            return stored.error();
        QHash<QUuid, StoredOrder> snapshot;
        snapshot.reserve(stored->size());
        for (const auto& row : std::as_const(*stored)) {
            const QUuid id = row->id();
            if (!snapshot.contains(id))
                snapshot.insert(id, {row->sortKey(), row->updatedAt(), row->needsSync()});
        }
        for (const auto& card : std::as_const(cards)) {
            const auto found = snapshot.constFind(card->id());
            if (found == snapshot.cend() || !(found->updatedAt > card->updatedAt()))
                continue;
            card->setSortKey(found->sortKey);
            card->setUpdatedAt(found->updatedAt);
            card->setNeedsSync(found->needsSync);
        }
    }

    std::sort(cards.begin(), cards.end(),
              [](const auto& a, const auto& b) { return folderOrder(*a, *b); });
    return cards;
}

Result<QString> ClipCard::frontKey(const QUuid& folderID, ModelContext& context)
{
    auto cards = orderedForWriting(folderID, context);
    if (!cards)
        return cards.error();

    std::optional<qint64> minKey;
    bool allNumbers = true;
    for (const auto& card : std::as_const(*cards)) {
        const std::optional<qint64> key = SortKeys::value(card->sortKey());
        if (!key) {
            allNumbers = false;
            break;
        }
        minKey = minKey ? std::min(*minKey, *key) : *key;
    }
    if (allNumbers && SortKeys::hasFrontRoom(minKey))
        return SortKeys::front(minKey);

    SortKeys::renumber(*cards);
    return SortKeys::pad(SortKeys::base - SortKeys::step);
}

Status ClipCard::refreshFromStore(const QList<std::shared_ptr<ClipCard>>& cards,
                                  ModelContext& context)
{
    if (cards.isEmpty())
        return {};
    const ModelConfiguration* configuration = storeOnDisk(context);
    if (!configuration)
        return {};
    auto reader = ClipStore::threadReadingContext(*configuration);
    if (!reader)
        return reader.error();

    QList<QUuid> ids;
    ids.reserve(cards.size());
    for (const auto& card : cards)
        ids.append(card->id());
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(ids);
    // Every value but the bodies: a body loads again only when something reads it, so
    // recording a use of a card of many megabytes costs no more than one of a short note.
    descriptor.propertiesToFetch = ClipQueries::propertiesWithoutBody();
    auto stored = (*reader)->fetch(descriptor);
    if (!stored)
        return stored.error();
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    byID.reserve(stored->size());
    for (const auto& row : std::as_const(*stored)) {
        if (!byID.contains(row->id()))
            byID.insert(row->id(), row);
    }

    QSet<QUuid> deleted;
    for (const auto& object : context.deletedModels()) {
        if (object->entity() == Entity::card)
            deleted.insert(static_cast<const ClipCard&>(*object).id());
    }

    for (const auto& card : cards) {
        const QUuid id = card->id();
        if (deleted.contains(id))
            continue;
        const auto found = byID.constFind(id);
        if (found == byID.cend())
            continue;
        const ClipCard& from = **found;
        if (from.updatedAt() < card->updatedAt())
            continue;

        card->setTitle(from.title());
        refreshBodies(*card, from, from.updatedAt() > card->updatedAt());
        card->setPreviewText(from.previewText());
        card->setTypeRawValue(from.typeRawValue());
        card->setCanonicalMime(from.canonicalMime());
        card->setCanonicalUTI(from.canonicalUTI());
        const std::optional<QUuid> folderID = from.folderID();
        card->setFolderID(folderID);
        // The folder object must be this context's own, never the reader's.
        std::shared_ptr<Folder> folder;
        if (folderID) {
            FetchDescriptor<Folder> byFolderID;
            byFolderID.predicate = FolderKey::id == *folderID;
            byFolderID.limit = 1;
            auto folders = context.fetch(byFolderID);
            if (!folders)
                return folders.error();
            if (!folders->isEmpty())
                folder = folders->first();
        }
        card->setFolder(folder);
        card->setSortKey(from.sortKey());
        card->setBlobID(from.blobID());
        card->setByteSize(from.byteSize());
        card->setUpdatedAt(from.updatedAt());
        card->setDeletedAt(from.deletedAt());
        card->setNeedsSync(from.needsSync());
        card->setServerKnown(from.serverKnown());
        card->setExtensionUploadPending(from.extensionUploadPending());
        card->setPushAttempted(from.pushAttempted());
        const std::optional<QDateTime> storedUse = from.lastUsedAt();
        const std::optional<QDateTime> ownUse = card->lastUsedAt();
        if (storedUse && (!ownUse || *storedUse > *ownUse))
            card->setLastUsedAt(storedUse);
    }
    return {};
}

Status ClipCard::refreshFromStore(ModelContext& context)
{
    return refreshFromStore({std::static_pointer_cast<ClipCard>(shared_from_this())}, context);
}

void ClipCard::markUsed(const QDateTime& date)
{
    markUsed({std::static_pointer_cast<ClipCard>(shared_from_this())}, date);
}

void ClipCard::markUsed(const QList<std::shared_ptr<ClipCard>>& cards, const QDateTime& date)
{
    QList<ModelContext*> contexts;
    QHash<ModelContext*, QList<QUuid>> byContext;
    for (const auto& card : cards) {
        ModelContext* context = card->modelContext();
        if (!context) {
            card->setLastUsedAt(date);
            continue;
        }
        if (!byContext.contains(context))
            contexts.append(context);
        byContext[context].append(card->id());
    }
    for (ModelContext* context : contexts) {
        // The copy is done already: recording its use waits for the store in line and
        // writes apart from the window, holding nobody up. Failures are dropped on purpose:
        // a use that cannot be recorded costs the user nothing.
        auto writing = userWriteApart(
            nullptr, *context, [ids = byContext.value(context), date](ModelContext& own) {
                auto cards = ClipQueries::cardsWithoutBodies(own, ids);
                return cards ? recordUse(*cards, own, date) : Status(cards.error());
            });
        QCoro::connect(std::move(writing), context, [](const Status&) {});
    }
}

Status ClipCard::recordUse(const QList<std::shared_ptr<ClipCard>>& cards, ModelContext& context,
                           const QDateTime& date)
{
    if (auto refreshed = refreshFromStore(cards, context); !refreshed)
        return refreshed;
    for (const auto& card : cards) {
        if (card->deletedAt())
            continue;
        const std::optional<QDateTime> used = card->lastUsedAt();
        card->setLastUsedAt(used && *used > date ? *used : date);
    }
    return context.save();
}

} // namespace pinora
