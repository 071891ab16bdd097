/*
 * Sorts the cards of a smart folder and counts them in the store. `ordered` turns each candidate
 * into an Entry with its sort date and id bytes, and newestFirst sorts the entries and cuts them
 * to cardLimit. It does not look at deletedAt, whereas cardCount leaves deleted cards out, so the
 * two agree only when callers pass the live cards.
 */
#include "SmartFolderOrdering.h"

#include "ClipCard.h"
#include "ClipType.h"
#include "ModelContext.h"

#include <algorithm>

namespace pinora::SmartFolderOrdering {

namespace {

QString imageType()
{
    return rawValue(ClipType::image);
}

struct Entry {
    std::shared_ptr<ClipCard> card;
    QDateTime date;
    // The bytes of an id order exactly like its upper-case text.
    QByteArray idBytes;
};

// Newest date first, then id text; a total order for distinct ids, so the result does not
// depend on the sort.
QList<std::shared_ptr<ClipCard>> newestFirst(QList<Entry> entries, std::optional<int> limit)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date)
            return a.date > b.date;
        return a.idBytes < b.idBytes;
    });
    // A limit above the number of entries must not run past the end: with a limit of 50, 80
    // entries give 50 cards and 30 give 30.
    const qsizetype kept = limit ? std::min<qsizetype>(*limit, entries.size()) : entries.size();
    QList<std::shared_ptr<ClipCard>> out;
    out.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i)
        out.append(std::move(entries[i].card));
    return out;
}

} // namespace

QList<std::shared_ptr<ClipCard>> ordered(SmartFolder folder,
                                         const QList<std::shared_ptr<ClipCard>>& cards,
                                         const QHash<QUuid, QDateTime>& pendingUsage)
{
    QList<Entry> entries;
    entries.reserve(cards.size());
    switch (folder) {
    case SmartFolder::recents:
        for (const auto& card : cards) {
            QDateTime date = card->recencyDate();
            const auto pending = pendingUsage.constFind(card->id());
            // With a recencyDate of 10:00, a pending use at 10:05 makes the card sort by 10:05,
            // while one at 9:55 is outdated and ignored.
            if (pending != pendingUsage.cend() && *pending >= date)
                date = *pending;
            entries.append({card, date, card->id().toRfc4122()});
        }
        break;
    case SmartFolder::images:
        // Pending uses play no part here, since images go by creation date.
        for (const auto& card : cards) {
            if (card->typeRawValue() == imageType())
                entries.append({card, card->createdAt(), card->id().toRfc4122()});
        }
        break;
    }
    return newestFirst(std::move(entries), cardLimit(folder));
}

int cardCount(SmartFolder folder, ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::deletedAt.isNull();
    if (folder == SmartFolder::images)
        descriptor.predicate =
            std::move(*descriptor.predicate) && CardKey::typeRawValue == imageType();
    const Result<qint64> counted = context.fetchCount(descriptor);
    const qint64 count = counted ? *counted : 0;
    const std::optional<int> limit = cardLimit(folder);
    return int(limit ? std::min<qint64>(count, *limit) : count);
}

} // namespace pinora::SmartFolderOrdering
