#pragma once

#include "ClipCard.h"
#include "Result.h"
#include "SmartFolder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ModelContext;

// A folder or smart folder as the lists outside the main window show it. The display
// name comes from the UI; a smart folder has no stored name.
struct FolderSummary {
    QUuid id;
    QString storedName;

    FolderSummary() = default;
    FolderSummary(const QUuid& id, const QString& storedName) : id(id), storedName(storedName) {}
    explicit FolderSummary(SmartFolder folder) : id(smartFolderId(folder)) {}

    std::optional<SmartFolder> smartFolder() const { return smartFolderFromId(id); }

    friend bool operator==(const FolderSummary&, const FolderSummary&) = default;
};

size_t qHash(const FolderSummary& summary, size_t seed = 0);

// Read-only questions that the widget and the extensions ask of the store. Nothing here
// inserts, changes or saves; fetch errors come back unchanged, with no partial result.
namespace ClipQueries {

inline constexpr int maximumCardLimit = 50;
inline constexpr int legacyPreviewLimit = 50;

// A card worth listing: live, and with something to show (a preview, a body, a blob, or
// a type that is shown without text).
ModelPredicate<CardRow> displayableCards();

// What list fetches load: everything a list row shows, never a card's body or
// representations.
const QList<int>& listProperties();

// The live folders in display order.
Result<QList<FolderSummary>> folders(ModelContext& context);

// The cards a folder or smart folder shows, at most min(limit, 50). Recents weigh in
// `pendingUsage`, uses recorded but not yet folded into the cards.
Result<QList<std::shared_ptr<ClipCard>>> cards(ModelContext& context, const QUuid& folderID,
                                               int limit,
                                               const QHash<QUuid, QDateTime>& pendingUsage = {});

// The displayable card with that id, with its body loaded.
Result<std::shared_ptr<ClipCard>> card(ModelContext& context, const QUuid& id);

// The card with that id as the store holds it, whatever its state (null when there is
// none): what a write reads before it changes the card.
Result<std::shared_ptr<ClipCard>> storedCard(ModelContext& context, const QUuid& id);

// The displayable card with that id as lists show it (with its folder), its body left in
// the store: what menus and tips read.
Result<std::shared_ptr<ClipCard>> listedCard(ModelContext& context, const QUuid& id);

// Every stored property of a card but its body (content and representations).
const QList<int>& propertiesWithoutBody();

// The stored cards with those ids, live or not, as lists show them, their bodies left in
// the store: what a write that changes no body works on. Ids not stored are left out.
Result<QList<std::shared_ptr<ClipCard>>> cardsWithoutBodies(ModelContext& context,
                                                            const QList<QUuid>& ids);

// The live folder with that id; null when there is none or the fetch fails.
std::shared_ptr<Folder> liveFolder(ModelContext& context, const QUuid& id);

// Whether the stored card has an empty body, asked of the store without reading the body;
// false when no card has that id.
Result<bool> contentIsEmpty(ModelContext& context, const QUuid& id);
// The same for a card of `context`; false when it is not stored.
Result<bool> storedContentIsEmpty(const ClipCard& card, ModelContext& context);

Result<bool> hasCards(ModelContext& context);

// Previews for listed text-like cards stored without one, made from their bodies. The
// bodies are read one at a time through throwaway contexts, so neither the caller's
// context nor memory keeps them; at most 50 per call.
Result<QHash<QUuid, QString>> legacyPreviews(const QList<std::shared_ptr<ClipCard>>& cards,
                                             ModelContext& context);

} // namespace ClipQueries
} // namespace pinora
