#pragma once

#include "Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class Folder;
class ModelContext;

// Moves cards into another folder, where they become its first cards in the order given.
// Everything is written with one save; when anything fails every card touched is put back.
namespace CardMove {

// One card's placement before a move.
struct Snapshot {
    std::shared_ptr<ClipCard> card;
    std::optional<QUuid> folderID;
    std::shared_ptr<Folder> folder;
    QString sortKey;
    QDateTime updatedAt;
    bool needsSync = true;

    static Snapshot of(const std::shared_ptr<ClipCard>& card);
    // Writes folderID, folder, sortKey, updatedAt and needsSync back, in that order.
    void restore() const;
};

using Save = std::function<Status(ModelContext&)>;

// Moves the cards of `context` that are not in `folder` yet to the front of it, refreshed
// from the store first, under the "write" lease, and calls `save` once. Cards already in
// the folder are left alone and not counted; soft-deleted cards are moved like any other.
// The result is the number of given cards that were not in the folder (a card listed twice
// counts twice, moves once); 0 without calling `save` when there is nothing to move.
//
// A folder that is missing or soft-deleted is refused with ClipCreation's missingFolder:
// cards moved there would vanish from every list and be purged with the folder.
Result<int> move(const QList<std::shared_ptr<ClipCard>>& cards,
                 const std::shared_ptr<Folder>& folder, ModelContext& context, const Save& save);

} // namespace CardMove
} // namespace pinora
