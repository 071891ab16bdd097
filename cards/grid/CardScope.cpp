/*
 * Turns a scope into store queries and merges what they return. A folder or the images smart
 * folder fills only the primary query; any other smart folder also fills a recently used one. The
 * caller runs both and passes the cards to smartOrdered, which joins them before
 * SmartFolderOrdering sorts them.
 */
#include "CardScope.h"

#include "SmartFolderOrdering.h"

#include <QHashFunctions>
#include <QSet>

namespace pinora {

namespace {
constexpr int recentsFetchLimit = 50;

// Matches no row, so a scope that needs one query can leave the other as it starts.
FetchDescriptor<ClipCard> nothing()
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = ModelPredicate<CardRow>::constant(false);
    return descriptor;
}
} // namespace

CardScope::Queries CardScope::queries(const CardScope& scope)
{
    Queries out{nothing(), nothing()};
    if (scope.kind() == Kind::folder) {
        out.primary.predicate =
            CardKey::folderID == scope.folderID() && CardKey::deletedAt.isNull();
        out.primary.sortBy = ClipCard::folderSort();
        return out;
    }
    // The id settles ties between cards created at the same moment, which keeps their order fixed
    // from read to read.
    const QList<SortDescriptor<CardRow>> newestFirst{CardKey::createdAt.descending(),
                                                     CardKey::id.ascending()};
    if (scope.smartFolder() == SmartFolder::images) {
        out.primary.predicate =
            CardKey::deletedAt.isNull() && CardKey::typeRawValue == rawValue(ClipType::image);
        out.primary.sortBy = newestFirst;
        return out;
    }
    out.primary.predicate = CardKey::deletedAt.isNull();
    out.primary.sortBy = newestFirst;
    // The limit holds for each query, not for the merged list: 50 and 50 cards with 20 in common
    // leave 80.
    out.primary.limit = recentsFetchLimit;
    out.recentlyUsed.predicate = CardKey::deletedAt.isNull() && CardKey::lastUsedAt.isNotNull();
    out.recentlyUsed.sortBy = {CardKey::lastUsedAt.descending(), CardKey::id.ascending()};
    out.recentlyUsed.limit = recentsFetchLimit;
    return out;
}

QList<std::shared_ptr<ClipCard>>
CardScope::smartOrdered(SmartFolder folder, const QList<std::shared_ptr<ClipCard>>& primary,
                        const QList<std::shared_ptr<ClipCard>>& recentlyUsed)
{
    QList<std::shared_ptr<ClipCard>> kept;
    QSet<QUuid> seen;
    for (const auto* list : {&primary, &recentlyUsed}) {
        for (const auto& card : *list) {
            const QUuid id = card->id();
            // A card found by both queries is kept once, at its place in primary.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            kept.append(card);
        }
    }
    return SmartFolderOrdering::ordered(folder, kept);
}

size_t qHash(const CardScope& scope, size_t seed)
{
    if (scope.kind() == CardScope::Kind::folder)
        return qHashMulti(seed, 0, scope.folderID());
    return qHashMulti(seed, 1, rawValue(scope.smartFolder()));
}

} // namespace pinora
