#pragma once

#include "ClipQueries.h"
#include "ExtensionClip.h"
#include "Result.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace pinora {

// What the widget shows for one timeline: the folder list, the chosen folder and its cards.
struct ExtensionLibraryData {
    // Smart folders first, then the live folders in display order.
    QList<FolderSummary> folders;
    std::optional<QUuid> selectedFolderID;
    QList<ExtensionClip> cards;
    // Whether the library has any card worth listing, in any folder.
    bool hasCards = false;

    ExtensionLibraryData() = default;
    // Without `hasCards`, the library has cards exactly when `cards` is not empty.
    ExtensionLibraryData(QList<FolderSummary> folders, std::optional<QUuid> selectedFolderID,
                         QList<ExtensionClip> cards, std::optional<bool> hasCards = std::nullopt);

    // The element of `folders` that is selected; nothing when none is.
    std::optional<FolderSummary> currentFolder() const;

    friend bool operator==(const ExtensionLibraryData&, const ExtensionLibraryData&) = default;
};

// The read-only view of the shared store for processes other than the main program (the
// widget, extensions). Every call opens a reading context of its own on the app-group store
// and drops it before returning, so any thread may call; nothing here writes or takes a
// lease. Store errors (no store yet, an unreadable one) come back unchanged, never a
// partial result.
namespace ExtensionLibrary {

// The live folders in display order, after the visible smart folders when asked for.
Result<QList<FolderSummary>> folders(bool includeSmartFolders);

// The folder list and the cards of one folder, at most min(limit, 50): `folderID` when it
// is listed, else `fallbackFolderID`, else the main window's last folder, else the first
// folder of the list. Recents weigh in the uses recorded in the usage ledger.
Result<ExtensionLibraryData> load(const std::optional<QUuid>& folderID,
                                  const std::optional<QUuid>& fallbackFolderID, int limit);

// What to insert for the card with that id; nothing when there is no such card to list, or
// it is not text-like.
Result<std::optional<ExtensionInsertion>> insertion(const QUuid& cardID);

} // namespace ExtensionLibrary
} // namespace pinora
