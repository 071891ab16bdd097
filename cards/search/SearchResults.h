#pragma once

#include "CardSearchData.h"

#include <QList>
#include <QUuid>

namespace pinora {

// One folder's share of a search: the folder and its matching cards in the folder's own
// order (sort key, then id).
struct SearchGroup {
    QUuid folderID;
    QString folderName;
    QList<QUuid> cardIDs;

    friend bool operator==(const SearchGroup&, const SearchGroup&) = default;
};

namespace SearchResults {

// The groups of a search that found the cards at `places` (ascending) of `live`: one per
// folder with at least one of them, in folder display order.
QList<SearchGroup> grouped(const CardSearchData::LiveCards& live, const std::vector<int>& places);

} // namespace SearchResults
} // namespace pinora
