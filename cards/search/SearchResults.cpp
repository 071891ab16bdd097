#include "SearchResults.h"

#include <QHash>

#include <algorithm>

namespace pinora::SearchResults {

QList<SearchGroup> grouped(QList<CardSearchData::Match> matches,
                           const QList<FolderSummary>& folders)
{
    QHash<QUuid, QList<CardSearchData::Match>> byFolder;
    for (auto& match : matches) {
        if (match.folderID)
            byFolder[*match.folderID].append(std::move(match));
    }
    QList<SearchGroup> groups;
    for (const FolderSummary& folder : folders) {
        auto it = byFolder.find(folder.id);
        if (it == byFolder.end())
            continue;
        auto& cards = *it;
        // The bytes of an id order like its upper-case text, as the folder's grid sorts it.
        std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
            if (a.sortKey != b.sortKey)
                return a.sortKey < b.sortKey;
            return a.id.toRfc4122() < b.id.toRfc4122();
        });
        SearchGroup group{folder.id, folder.storedName, {}};
        group.cardIDs.reserve(cards.size());
        for (const auto& card : cards)
            group.cardIDs.append(card.id);
        groups.append(std::move(group));
        byFolder.erase(it);
    }
    return groups;
}

} // namespace pinora::SearchResults
