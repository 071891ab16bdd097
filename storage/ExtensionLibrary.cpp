/*
 * Answers the widget's and extensions' questions from a reading context opened for each call.
 * load() goes furthest: it lists the folders, picks one, turns that folder's cards into clips, and
 * asks about the whole library only if the folder gave none. The first step that fails ends the
 * call with its error. Results are values built while the context is still open, so callers hold
 * no cards from it.
 */
#include "ExtensionLibrary.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "ExtensionPreferences.h"
#include "SmartFolderVisibility.h"
#include "UsageLedger.h"

#include <algorithm>

namespace pinora {

ExtensionLibraryData::ExtensionLibraryData(QList<FolderSummary> folders,
                                           std::optional<QUuid> selectedFolderID,
                                           QList<ExtensionClip> cards, std::optional<bool> hasCards)
    : folders(std::move(folders)), selectedFolderID(std::move(selectedFolderID)),
      cards(std::move(cards))
{
    // The parameters share the fields' names, and the parameter `cards` has already been moved
    // from, so this-> is needed to test the list that was kept. Two cards and no explicit hasCards
    // give true.
    this->hasCards = hasCards.value_or(!this->cards.isEmpty());
}

std::optional<FolderSummary> ExtensionLibraryData::currentFolder() const
{
    if (!selectedFolderID)
        return std::nullopt;
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [&](const auto& folder) {
        return folder.id == *selectedFolderID;
    });
    // A selected ID that is not in the list gives nothing, just like no selection.
    return found == folders.cend() ? std::nullopt : std::optional<FolderSummary>(*found);
}

namespace ExtensionLibrary {

namespace {

Result<std::unique_ptr<ModelContext>> openReader()
{
    return ClipStore::makeReadingContext(ClipStore::configuration(AppGroup::identifier));
}

Result<QList<FolderSummary>> folderList(ModelContext& context, bool includeSmartFolders)
{
    auto real = ClipQueries::folders(context);
    if (!real)
        return real.error();
    if (!includeSmartFolders)
        return real;
    // The order matters beyond display: chooseFolder() falls back to the first entry, so a visible
    // smart folder is preferred to a real one there.
    QList<FolderSummary> all;
    for (SmartFolder smart : SmartFolderVisibility::visible())
        all.append(FolderSummary(smart));
    all.append(*real);
    return all;
}

// Each candidate counts only if it is in the list, so the ID of a deleted folder falls through to
// the next choice. With a deleted folderID and no fallback, for example, the main window's folder
// is tried, then the first entry. The result is empty only when the list is.
std::optional<QUuid> chooseFolder(const QList<FolderSummary>& folders,
                                  const std::optional<QUuid>& folderID,
                                  const std::optional<QUuid>& fallbackFolderID)
{
    const auto listed = [&](const std::optional<QUuid>& id) {
        return id && std::any_of(folders.cbegin(), folders.cend(),
                                 [&](const auto& folder) { return folder.id == *id; });
    };
    if (listed(folderID))
        return folderID;
    if (listed(fallbackFolderID))
        return fallbackFolderID;
    if (const std::optional<QUuid> appFolder = ExtensionPreferences::appFolderID();
        listed(appFolder))
        return appFolder;
    return folders.isEmpty() ? std::nullopt : std::optional<QUuid>(folders.first().id);
}

Result<QList<ExtensionClip>> listedClips(ModelContext& context, const QUuid& folderID, int limit,
                                         const UsageDates& pendingUsage)
{
    const auto cards = ClipQueries::cards(context, folderID, limit, pendingUsage);
    if (!cards)
        return cards.error();
    // Holds previews by card ID, and not necessarily for each card. A card without an entry gets
    // nullopt below, which makes the clip use the card's own previewText.
    const auto previews = ClipQueries::legacyPreviews(*cards, context);
    if (!previews)
        return previews.error();
    QList<ExtensionClip> clips;
    clips.reserve(cards->size());
    for (const auto& card : *cards) {
        const auto preview = previews->constFind(card->id());
        clips.append(ExtensionClip(
            *card, preview == previews->cend() ? std::nullopt : std::optional<QString>(*preview)));
    }
    return clips;
}

} // namespace

Result<QList<FolderSummary>> folders(bool includeSmartFolders)
{
    auto reader = openReader();
    if (!reader)
        return reader.error();
    return folderList(**reader, includeSmartFolders);
}

Result<ExtensionLibraryData> load(const std::optional<QUuid>& folderID,
                                  const std::optional<QUuid>& fallbackFolderID, int limit)
{
    const UsageDates pendingUsage = UsageLedger::load();
    auto reader = openReader();
    if (!reader)
        return reader.error();
    ModelContext& context = **reader;

    auto folders = folderList(context, true);
    if (!folders)
        return folders.error();
    const std::optional<QUuid> chosen = chooseFolder(*folders, folderID, fallbackFolderID);
    // With no folder to show, hasCards is given as false and no card query is run.
    if (!chosen)
        return ExtensionLibraryData(*folders, std::nullopt, {}, false);

    auto clips = listedClips(context, *chosen, limit, pendingUsage);
    if (!clips)
        return clips.error();
    bool hasCards = !clips->isEmpty();
    // An empty folder does not prove an empty library, so the wider query runs only here; a folder
    // with three clips has already settled the answer.
    if (!hasCards) {
        const auto any = ClipQueries::hasCards(context);
        if (!any)
            return any.error();
        hasCards = *any;
    }
    // `chosen` holds its own copy of the ID, so moving the folder list away does not affect it.
    return ExtensionLibraryData(std::move(*folders), chosen, std::move(*clips), hasCards);
}

Result<std::optional<ExtensionInsertion>> insertion(const QUuid& cardID)
{
    auto reader = openReader();
    if (!reader)
        return reader.error();
    const auto card = ClipQueries::card(**reader, cardID);
    if (!card)
        return card.error();
    // A missing card is a success holding an empty optional, which callers can tell apart from a
    // store error.
    if (!*card)
        return std::optional<ExtensionInsertion>();
    // Runs while the reader is still open, since the card was fetched through its context.
    return ExtensionClip::insertion(**card);
}

} // namespace ExtensionLibrary
} // namespace pinora
