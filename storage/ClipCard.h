#pragma once

#include "ClipRepresentation.h"
#include "ClipType.h"
#include "StoredCard.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace pinora {

class Folder;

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
};

} // namespace pinora
