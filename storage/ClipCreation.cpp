#include "ClipCreation.h"

#include "CardOrderSnapshot.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "ContentLimits.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SortKeyRenumbering.h"
#include "SortKeys.h"
#include "StoreWrite.h"

#include <QHash>
#include <QVariant>

#include <cerrno>

namespace pinora::ClipCreation {

namespace {

QString describe(Failure failure)
{
    switch (failure) {
    case Failure::missingFolder:
        return QStringLiteral("the card's folder is missing or deleted");
    case Failure::contentTooLarge:
        return QStringLiteral("the card's content is too large");
    }
    return {};
}

// The least numeric key among the folder's other live cards, from what the store holds
// and what the context has not saved yet. `unreadable` is set when a key that decides the
// front is not a number, and the folder then needs renumbering.
struct LeastKey {
    std::optional<qint64> value;
    bool unreadable = false;

    void consider(const QString& key)
    {
        const std::optional<qint64> number = SortKeys::value(key);
        if (!number)
            unreadable = true;
        else if (!value || *number < *value)
            value = number;
    }
};

bool isOtherLiveCardOf(const ModelObject& object, const QUuid& folderID, const QUuid& cardID)
{
    if (object.entity() != Entity::card)
        return false;
    const auto& card = static_cast<const ClipCard&>(object);
    return card.id() != cardID && card.folderID() == folderID && !card.deletedAt();
}

// The least key of every folder among the context's unsaved live cards, valid while the
// context's unsaved objects stand still (`revision`). A burst of cards placed before one
// save (a batch, a sync page) then reads the unsaved cards once, not once a card.
struct PendingFronts {
    quint64 revision = 0;
    QHash<QUuid, LeastKey> byFolder;
};

constexpr const char* pendingFrontsProperty = "pinora.clipCreation.pendingFronts";

std::optional<PendingFronts> keptFronts(const ModelContext& context)
{
    const QVariant kept = context.property(pendingFrontsProperty);
    if (!kept.isValid())
        return std::nullopt;
    auto fronts = kept.value<PendingFronts>();
    if (fronts.revision != context.pendingRevision())
        return std::nullopt;
    return fronts;
}

void keepFronts(ModelContext& context, const PendingFronts& fronts)
{
    context.setProperty(pendingFrontsProperty, QVariant::fromValue(fronts));
}

PendingFronts scanPendingFronts(const ModelContext& context)
{
    PendingFronts fronts;
    fronts.revision = context.pendingRevision();
    for (const auto& models : {context.insertedModels(), context.changedModels()}) {
        for (const auto& object : models) {
            if (object->entity() != Entity::card)
                continue;
            const auto& card = static_cast<const ClipCard&>(*object);
            const std::optional<QUuid> folderID = card.folderID();
            if (folderID && !card.deletedAt())
                fronts.byFolder[*folderID].consider(card.sortKey());
        }
    }
    return fronts;
}

// The least key among the folder's other live cards that the context has not saved yet.
LeastKey pendingLeast(ModelContext& context, const ClipCard& card, const QUuid& folderID)
{
    // A card already in the context must not judge its own place: the slow way.
    if (card.modelContext() == &context) {
        LeastKey least;
        for (const auto& models : {context.insertedModels(), context.changedModels()}) {
            for (const auto& object : models) {
                if (isOtherLiveCardOf(*object, folderID, card.id()))
                    least.consider(static_cast<const ClipCard&>(*object).sortKey());
            }
        }
        return least;
    }
    std::optional<PendingFronts> fronts = keptFronts(context);
    if (!fronts) {
        fronts = scanPendingFronts(context);
        keepFronts(context, *fronts);
    }
    return fronts->byFolder.value(folderID);
}

// The card just joined the context's unsaved cards at `key`: the kept fronts, when they
// were valid right before, take it in and stay valid.
void notePlaced(ModelContext& context, quint64 revisionBefore, const QUuid& folderID,
                const QString& key)
{
    const QVariant kept = context.property(pendingFrontsProperty);
    if (!kept.isValid())
        return;
    auto fronts = kept.value<PendingFronts>();
    if (fronts.revision != revisionBefore)
        return;
    fronts.byFolder[folderID].consider(key);
    fronts.revision = context.pendingRevision();
    keepFronts(context, fronts);
}

// Gives `card` a key in front of every other live card of the folder, renumbering the
// folder first when there is no room. Returns what the renumbering overwrote.
Result<QList<CardOrderSnapshot>> placeInFront(ClipCard& card, const Folder& folder,
                                              ModelContext& context)
{
    const ModelConfiguration& configuration = context.configuration();
    ModelContext* reader = &context;
    std::unique_ptr<ModelContext> ownReader;
    if (!configuration.isStoredInMemoryOnly && !configuration.url.isEmpty()) {
        auto opened = ClipStore::makeReadingContext(configuration);
        if (!opened)
            return opened.error();
        ownReader = std::move(*opened);
        reader = ownReader.get();
    }

    // The store orders keys as text, so the first row holds the least key whenever all of
    // them are numbers; an empty key sorts first and forces a renumbering.
    FetchDescriptor<ClipCard> first;
    first.predicate =
        CardKey::folderID == folder.id() && CardKey::deletedAt.isNull() && CardKey::id != card.id();
    first.sortBy = ClipCard::folderSort();
    first.limit = 1;
    first.fetchOnly(CardKey::id, CardKey::sortKey);
    // When the writing context reads for itself, its own unsaved values must be judged too,
    // or a card soft-deleted or moved away in it would still decide the front.
    first.includePendingChanges = true;
    auto stored = reader->fetch(first);
    if (!stored)
        return stored.error();

    // Unsaved new cards and unsaved moves into the folder count too, or two cards could be
    // handed the same key.
    LeastKey least = pendingLeast(context, card, folder.id());
    if (!stored->isEmpty())
        least.consider(stored->first()->sortKey());

    if (!least.unreadable && SortKeys::hasFrontRoom(least.value)) {
        card.setSortKey(SortKeys::front(least.value));
        return QList<CardOrderSnapshot>{};
    }

    auto cards = ClipCard::orderedForWriting(folder.id(), context, card.id(),
                                             ownReader ? ownReader.get() : nullptr);
    if (!cards)
        return cards.error();
    QList<CardOrderSnapshot> restore = CardOrderSnapshot::of(*cards);
    SortKeys::renumber(*cards);
    card.setSortKey(SortKeys::pad(SortKeys::base - SortKeys::step));
    return restore;
}

// Checks, places, inserts and persists the card; inside the "write" lease.
Status insertAndPersist(const std::shared_ptr<ClipCard>& card, ModelContext& context,
                        const Persist& persist)
{
    const std::shared_ptr<Folder> folder = card->folder();
    if (!folder || folder->deletedAt())
        return error(Failure::missingFolder);

    auto restore = placeInFront(*card, *folder, context);
    if (!restore)
        return restore.error();
    card->setFolderID(folder->id());
    card->setUpdatedAt(card->createdAt());
    card->setNeedsSync(true);
    const quint64 revisionBefore = context.pendingRevision();
    context.insert(card);
    if (restore->isEmpty())
        notePlaced(context, revisionBefore, folder->id(), card->sortKey());

    Status persisted = persist(context);
    if (persisted)
        return {};
    context.remove(card);
    CardOrderSnapshot::restore(*restore);
    return persisted;
}

} // namespace

Error error(Failure failure)
{
    return Error{domain, qint64(failure), describe(failure)};
}

std::optional<Failure> failure(const Error& error)
{
    if (error.domain != domain)
        return std::nullopt;
    switch (Failure(error.code)) {
    case Failure::missingFolder:
    case Failure::contentTooLarge:
        return Failure(error.code);
    }
    return std::nullopt;
}

Status saveContext(ModelContext& context)
{
    return context.save();
}

Status save(const std::shared_ptr<ClipCard>& card, ModelContext& context, const Persist& persist)
{
    if (!ContentLimits::fits(card->content()))
        return error(Failure::contentTooLarge);
    card->refreshPreview();

    // A busy store is no reason to lose what the user just added: the lease is asked for
    // again (each time in line, up to a second) before the card is given up.
    bool ran = false;
    Status saved;
    for (int attempt = 0; attempt < busyAttempts; ++attempt) {
        saved = StoreWrite::withLock(context, [&]() -> Status {
            ran = true;
            return insertAndPersist(card, context, persist);
        });
        if (ran || saved.ok() || !(saved.error() == posixError(EBUSY)))
            return saved;
    }
    return posixError(EBUSY, QStringLiteral("the store stayed busy; the card was not saved"));
}

} // namespace pinora::ClipCreation
