#pragma once

#include "ClipRepresentation.h"
#include "ClipType.h"
#include "FetchDescriptor.h"
#include "Result.h"
#include "StoredCard.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pinora {

class Folder;
class ModelContext;

// One card of the library: a clipboard item with its text, type, representations, its
// place in a folder and its sync state. Make cards with make() and records fetched from
// the store come back as ClipCard; neither inserts nor saves anything by itself.
class ClipCard : public StoredCard {
public:
    // A record the store materialises; only the persistence layer makes these.
    ClipCard() = default;
    explicit ClipCard(NewRecord tag) : StoredCard(tag) {}

    // A new card in no context, not yet known to the backend, at the first sort key. Its
    // folderID follows `folder`, and its preview is made from `content`.
    static std::shared_ptr<ClipCard> make(const QString& title, const QString& content,
                                          ClipType type, const std::shared_ptr<Folder>& folder);

    std::shared_ptr<Folder> folder() const;
    // Moves the card into the folder's cards; folderID is the caller's to set.
    void setFolder(const std::shared_ptr<Folder>& folder);

    // An unknown raw type reads as other. Writing replaces the raw value only: neither
    // canonicalMime nor previewText follows.
    ClipType type() const;
    void setType(ClipType type);

    bool hasBinaryContent() const;
    // A text-like card whose content is still to arrive as a blob.
    bool isAwaitingContent() const;
    bool mayBeOnBackend() const;
    // lastUsedAt when it is not earlier than createdAt, else createdAt.
    QDateTime recencyDate() const;

    // Decoded anew on every read; undecodable data reads as no representations. An
    // empty list is stored as absent.
    QList<ClipRepresentation> representations() const;
    void setRepresentations(const QList<ClipRepresentation>& representations);

    // Brings previewText in line with content and type, writing only when it differs.
    void refreshPreview();

    // The order of cards inside a folder: sortKey as plain text, then id. folderSort is
    // that order for fetches, folderOrder the same order for cards in memory.
    static QList<SortDescriptor<CardRow>> folderSort();
    static bool folderOrder(const ClipCard& a, const ClipCard& b);
    static bool folderOrder(const std::shared_ptr<ClipCard>& a, const std::shared_ptr<ClipCard>& b);

    // The live cards of a folder (objects of `context`) in folder order, with sortKey,
    // updatedAt and needsSync taken from the store where the store's copy is newer; the
    // basis of every write that hands out sort keys. `reader` is a reading context the
    // caller already holds; without one a reader is opened (stores on disk only). Nothing
    // is saved.
    static Result<QList<std::shared_ptr<ClipCard>>>
    orderedForWriting(const QUuid& folderID, ModelContext& context,
                      const std::optional<QUuid>& excluding = std::nullopt,
                      ModelContext* reader = nullptr);

    // The key for a card that is to go before every live card of the folder, unsaved
    // new cards included. When the keys leave no room in front, the folder's cards are
    // renumbered first (unsaved). Saves nothing.
    static Result<QString> frontKey(const QUuid& folderID, ModelContext& context);

    // Brings cards of `context` up to date with what the store holds, unless their own
    // change is newer. Unsaved insertions and deletions are left alone; stores in memory
    // are not read. Nothing is saved; on an error the cards already done keep what they got.
    static Status refreshFromStore(const QList<std::shared_ptr<ClipCard>>& cards,
                                   ModelContext& context);
    Status refreshFromStore(ModelContext& context);

    // Records that the card was used (copied out) and saves it under the write lease,
    // waited for in line while the thread runs on, apart from it (see userWriteApart): the
    // card reads the record once its save is announced. lastUsedAt never moves back;
    // a soft-deleted card keeps its own. Failures are dropped.
    void markUsed(const QDateTime& date);
    // The same for several cards, one write per store. A card outside a store only gets
    // its lastUsedAt set.
    static void markUsed(const QList<std::shared_ptr<ClipCard>>& cards, const QDateTime& date);

private:
    static Status recordUse(const QList<std::shared_ptr<ClipCard>>& cards, ModelContext& context,
                            const QDateTime& date);
};

} // namespace pinora
