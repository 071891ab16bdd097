/*
 * Turns places into groups in one pass, opening a new group whenever the folder changes, so the
 * cards of a folder must lie next to each other.
 */
#include "SearchResults.h"

namespace pinora::SearchResults {

QList<SearchGroup> grouped(const CardSearchData::LiveCards& live, const std::vector<int>& places)
{
    QList<SearchGroup> groups;
    int folder = -1;
    for (int place : places) {
        const auto& card = live.at(place);
        if (card.folder != folder) {
            folder = card.folder;
            const auto& summary = live.folders()[folder];
            groups.append({summary.id, summary.name, {}});
        }
        groups.last().cardIDs.append(card.id);
    }
    return groups;
}

} // namespace pinora::SearchResults
