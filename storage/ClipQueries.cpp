/*
 * Answers list and lookup questions by building a fetch descriptor and running it on the caller's
 * context. displayableCards() decides what is listed and listProperties() what is loaded, so the
 * lists agree on both. cards() chooses between recents, images and an ordinary folder by the id it
 * is given; recents merges several fetches and ranks them in memory, while the other two leave
 * order and limit to the store. legacyPreviews() is the exception to using the caller's context
 * alone: it reads bodies through short-lived contexts on the same container.
 */
#include "ClipQueries.h"

#include "ClipPreview.h"
#include "ClipType.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SmartFolderOrdering.h"

#include <QSet>

#include <algorithm>

namespace pinora {

// Covers the same two fields as the defaulted operator==, so equal summaries get equal hashes, as
// QHash and QSet require.
size_t qHash(const FolderSummary& summary, size_t seed)
{
    return qHashMulti(seed, summary.id, summary.storedName);
}

namespace ClipQueries {

namespace {

const QString imageType = QStringLiteral("image");

// Sets no sort order. A caller whose limit may cut rows off must set sortBy, or which rows remain
// is left open; lookups by id do not need it.
FetchDescriptor<ClipCard> listFetch(ModelPredicate<CardRow> predicate, int limit)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = std::move(predicate);
    descriptor.limit = limit;
    descriptor.propertiesToFetch = listProperties();
    return descriptor;
}

// Collects candidates from three fetches (newest, last used, pending uses), then ranks them
// together and cuts the list. A pending use is known only to the caller, so the store's own
// sorting cannot take it into account. With a limit of 50 the candidates number at most 50 + 50 +
// 99, as the last chunk may start at 49 returned cards and add 50.
Result<QList<std::shared_ptr<ClipCard>>> recents(ModelContext& context, int limit,
                                                 const QHash<QUuid, QDateTime>& pendingUsage)
{
    // Keyed by id, so a card found by more than one fetch is listed once.
    QHash<QUuid, std::shared_ptr<ClipCard>> found;
    const auto collect = [&found](const QList<std::shared_ptr<ClipCard>>& cards) {
        for (const auto& card : cards)
            found.insert(card->id(), card);
    };

    auto newest = listFetch(displayableCards(), limit);
    // The id breaks ties between equal times, so the cut at the limit falls on the same cards each
    // time.
    newest.sortBy = {CardKey::createdAt.descending(), CardKey::id.ascending()};
    auto created = context.fetch(newest);
    if (!created)
        return created.error();
    // Cards without a recorded use are left to the fetch above, which brings them in when they are
    // new enough.
    auto lastUsed = listFetch(displayableCards() && CardKey::lastUsedAt.isNotNull(), limit);
    lastUsed.sortBy = {CardKey::lastUsedAt.descending(), CardKey::id.ascending()};
    auto used = context.fetch(lastUsed);
    if (!used)
        return used.error();
    collect(*created);
    collect(*used);

    struct Pending {
        QUuid id;
        QDateTime at;
        QString idText;
    };
    QList<Pending> pending;
    pending.reserve(pendingUsage.size());
    // The id's text is made once per entry here, not at every comparison of the sort.
    for (auto it = pendingUsage.cbegin(); it != pendingUsage.cend(); ++it)
        pending.append({it.key(), it.value(), it.key().toString(QUuid::WithoutBraces).toUpper()});
    // Latest use first. A QHash has no fixed order, so without the tie-break on the id equal times
    // could fall into different chunks from run to run.
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        if (a.at != b.at)
            return a.at > b.at;
        return a.idText < b.idText;
    });
    // Counts the cards that came back, not the ids asked for, because a pending id may name a card
    // that is deleted or not displayable. With a limit of 50 and 120 pending uses, a first chunk
    // returning 47 leads to a second; if that returns 5, the total of 52 ends the loop before the
    // third.
    qsizetype returned = 0;
    for (qsizetype start = 0; start < pending.size() && returned < limit; start += limit) {
        QList<QUuid> chunk;
        for (qsizetype i = start; i < pending.size() && i < start + limit; ++i)
            chunk.append(pending[i].id);
        auto fetched = context.fetch(listFetch(displayableCards() && CardKey::id.in(chunk), limit));
        if (!fetched)
            return fetched.error();
        returned += fetched->size();
        collect(*fetched);
    }

    // The cut must follow this ranking: the hash hands the candidates over in no fixed order, and
    // there can be more of them than the limit.
    QList<std::shared_ptr<ClipCard>> ordered =
        SmartFolderOrdering::ordered(SmartFolder::recents, found.values(), pendingUsage);
    if (ordered.size() > limit)
        ordered.resize(limit);
    return ordered;
}

} // namespace

// The deletion test applies to the whole bracket, so a soft-deleted image is left out although its
// type alone would satisfy the rest. A live text card with no preview, body or blob is left out as
// well.
ModelPredicate<CardRow> displayableCards()
{
    return CardKey::deletedAt.isNull() &&
           (CardKey::previewText != QString() || CardKey::content != QString() ||
            CardKey::typeRawValue == imageType ||
            CardKey::typeRawValue == QStringLiteral("other") || CardKey::blobID.isNotNull());
}

const QList<int>& listProperties()
{
    static const QList<int> properties = {
        CardKey::id.index,           CardKey::title.index,         CardKey::previewText.index,
        CardKey::typeRawValue.index, CardKey::canonicalMime.index, CardKey::canonicalUTI.index,
        CardKey::blobID.index,       CardKey::createdAt.index,     CardKey::lastUsedAt.index,
        CardKey::sortKey.index};
    return properties;
}

Result<QList<FolderSummary>> folders(ModelContext& context)
{
    FetchDescriptor<Folder> descriptor;
    descriptor.predicate = FolderKey::deletedAt.isNull();
    descriptor.sortBy = Folder::displayOrder();
    descriptor.fetchOnly(FolderKey::id, FolderKey::name, FolderKey::sortOrder);
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    QList<FolderSummary> out;
    out.reserve(fetched->size());
    for (const auto& folder : std::as_const(*fetched))
        out.append({folder->id(), folder->name()});
    return out;
}

Result<QList<std::shared_ptr<ClipCard>>> cards(ModelContext& context, const QUuid& folderID,
                                               int limit,
                                               const QHash<QUuid, QDateTime>& pendingUsage)
{
    // Together with the cap below this keeps the helpers' limit between 1 and 50: 0 or -3 gives an
    // empty list without a fetch, 200 becomes 50 and 10 stays 10.
    if (limit < 1)
        return QList<std::shared_ptr<ClipCard>>{};
    const int effective = std::min(limit, maximumCardLimit);
    // Smart folders are recognised before the folder query, which would otherwise look for cards
    // whose folderID is the smart folder's id.
    const std::optional<SmartFolder> smart = smartFolderFromId(folderID);
    if (smart == SmartFolder::recents)
        return recents(context, effective, pendingUsage);
    if (smart == SmartFolder::images) {
        // displayableCards() would add nothing here, since it admits every live card of the image
        // type.
        auto images =
            listFetch(CardKey::deletedAt.isNull() && CardKey::typeRawValue == imageType, effective);
        images.sortBy = {CardKey::createdAt.descending(), CardKey::id.ascending()};
        return context.fetch(images);
    }
    auto inFolder = listFetch(displayableCards() && CardKey::folderID == folderID, effective);
    inFolder.sortBy = ClipCard::folderSort();
    return context.fetch(inFolder);
}

Result<std::shared_ptr<ClipCard>> card(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = displayableCards() && CardKey::id == id;
    descriptor.limit = 1;
    descriptor.fetchOnly(CardKey::id, CardKey::content, CardKey::typeRawValue, CardKey::blobID);
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    return fetched->isEmpty() ? std::shared_ptr<ClipCard>() : fetched->first();
}

Result<std::shared_ptr<ClipCard>> storedCard(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id == id;
    byID.limit = 1;
    auto found = context.fetch(byID);
    if (!found)
        return found.error();
    return found->isEmpty() ? std::shared_ptr<ClipCard>() : found->first();
}

Result<std::shared_ptr<ClipCard>> listedCard(ModelContext& context, const QUuid& id)
{
    auto descriptor = listFetch(displayableCards() && CardKey::id == id, 1);
    // listProperties() has no folderID. It is appended to this descriptor only; the shared static
    // list stays as it is.
    descriptor.propertiesToFetch.append(CardKey::folderID.index);
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    return fetched->isEmpty() ? std::shared_ptr<ClipCard>() : fetched->first();
}

// Neither sorted nor limited: the result need not follow the order of the ids, so match cards by
// id and not by position.
Result<QList<std::shared_ptr<ClipCard>>> cardsWithoutBodies(ModelContext& context,
                                                            const QList<QUuid>& ids)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(ids);
    descriptor.propertiesToFetch = propertiesWithoutBody();
    return context.fetch(descriptor);
}

const QList<int>& propertiesWithoutBody()
{
    // Built once from the row's own field tuple, so a field added to CardRow is included without a
    // change here. For a row of n fields the list has n - 2 entries. A new field that holds a
    // large body has to be excluded by hand.
    static const QList<int> properties = [] {
        QList<int> all;
        for (int i = 0; i < int(std::tuple_size_v<decltype(RowFields<CardRow>::fields)>); ++i) {
            if (i != CardKey::content.index && i != CardKey::representationsData.index)
                all.append(i);
        }
        return all;
    }();
    return properties;
}

std::shared_ptr<Folder> liveFolder(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<Folder> descriptor;
    descriptor.predicate = FolderKey::id == id && FolderKey::deletedAt.isNull();
    descriptor.limit = 1;
    auto folders = context.fetch(descriptor);
    return folders && !folders->isEmpty() ? folders->first() : nullptr;
}

Result<bool> contentIsEmpty(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id == id;
    descriptor.limit = 1;
    descriptor.fetchOnly(CardKey::id);
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    if (found->isEmpty())
        return false;
    return storedContentIsEmpty(*found->first(), context);
}

Result<bool> storedContentIsEmpty(const ClipCard& card, ModelContext& context)
{
    auto bytes = context.storedBodyBytes(card, CardKey::content.index);
    if (!bytes)
        return bytes.error();
    // The optional is tested before its value is read. A length of 0 gives true; 12 bytes, or no
    // length at all, gives false.
    return bytes->has_value() && **bytes == 0;
}

Result<bool> hasCards(ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = displayableCards();
    descriptor.limit = 1;
    descriptor.fetchOnly(CardKey::id);
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    return !fetched->isEmpty();
}

// Works in three passes: choose the text-like cards without a preview, find those still waiting
// for their content with one fetch for all of them, then read the remaining bodies one by one. A
// card that is passed over has no entry in the result, which differs from an entry with empty
// text.
Result<QHash<QUuid, QString>> legacyPreviews(const QList<std::shared_ptr<ClipCard>>& cards,
                                             ModelContext& context)
{
    static const QSet<QString> textLike = {QStringLiteral("text"), QStringLiteral("link"),
                                           QStringLiteral("richText"), QStringLiteral("color")};
    QList<std::shared_ptr<ClipCard>> candidates;
    QList<QUuid> withBlob;
    for (const auto& card : cards) {
        if (!card->previewText().isEmpty() || !textLike.contains(card->typeRawValue()))
            continue;
        candidates.append(card);
        if (card->blobID())
            withBlob.append(card->id());
    }

    // A card with a blob and no body yet is still waiting for its content: nothing to show.
    QSet<QUuid> skip;
    if (!withBlob.isEmpty()) {
        FetchDescriptor<ClipCard> emptyBodies;
        emptyBodies.predicate = CardKey::id.in(withBlob) && CardKey::content == QString();
        emptyBodies.fetchOnly(CardKey::id);
        auto fetched = context.fetch(emptyBodies);
        if (!fetched)
            return fetched.error();
        for (const auto& card : std::as_const(*fetched))
            skip.insert(card->id());
    }

    QHash<QUuid, QString> previews;
    int processed = 0;
    for (const auto& candidate : std::as_const(candidates)) {
        // The cap counts bodies looked up, not candidates. Of 70 candidates with 5 skipped, 50 are
        // read and 15 are left without an entry.
        if (processed >= legacyPreviewLimit)
            break;
        const QUuid id = candidate->id();
        if (skip.contains(id))
            continue;
        ++processed;
        // A context of its own, dropped at once, so the body leaves memory with it.
        ModelContext bodies(context.container());
        FetchDescriptor<ClipCard> body;
        body.predicate = CardKey::id == id;
        body.limit = 1;
        body.fetchOnly(CardKey::id, CardKey::content, CardKey::typeRawValue);
        auto fetched = bodies.fetch(body);
        if (!fetched)
            return fetched.error();
        // The card can be gone from the store by now although the caller still lists it; it has
        // used up one of the 50 look-ups all the same.
        if (fetched->isEmpty())
            continue;
        const ClipCard& stored = *fetched->first();
        // The text is made while the throwaway context and the fetched card are still alive; both
        // end with this pass of the loop.
        previews.insert(id, ClipPreview::text(stored.content(), stored.type()));
    }
    return previews;
}

} // namespace ClipQueries
} // namespace pinora
