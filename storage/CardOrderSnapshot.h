#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace pinora {

class ClipCard;

// A card's place in its folder's order as it was before a writer touched it. Writers that
// hand out sort keys take these first and put them back when their save fails, so a failed
// write leaves no half-renumbered folder behind in the context.
struct CardOrderSnapshot {
    std::shared_ptr<ClipCard> card;
    QString sortKey;
    QDateTime updatedAt;
    bool needsSync = true;

    static CardOrderSnapshot of(const std::shared_ptr<ClipCard>& card);
    static QList<CardOrderSnapshot> of(const QList<std::shared_ptr<ClipCard>>& cards);

    // Writes sortKey, updatedAt and needsSync back, in that order.
    void restore() const;
    static void restore(const QList<CardOrderSnapshot>& snapshots);
};

} // namespace pinora
