#pragma once

#include "CardSearchData.h"
#include "ClipQueries.h"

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

// The groups of a search: one per live folder with at least one match, in the order of
// `folders` (the live folders in display order). Matches whose folder is missing, not
// live, or absent are left out.
QList<SearchGroup> grouped(QList<CardSearchData::Match> matches,
                           const QList<FolderSummary>& folders);

} // namespace SearchResults
} // namespace pinora
