#pragma once

#include "ClipQueries.h"
#include "ExtensionClip.h"
#include "ExtensionLibrary.h"
#include "ImageStore.h"
#include "Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pinora {

// What one widget shows at one moment: the folder on show, its cards, the folders it
// offers to switch to, and whether reading the library failed. A plain value, made whole
// from one read of the library (or the demonstration), never changed afterwards.
struct QuickCopyEntry {
    // When the entry was made.
    QDateTime date;
    // Empty when the library named no current folder.
    QString folderName;
    // As many as the library returned, in its order; the view shortens to its family.
    QList<ExtensionClip> cards;
    // Empty when switching is not offered: a pin in force, a failure, the demonstration.
    QList<FolderSummary> tabs;
    std::optional<QUuid> currentFolderID;
    bool readFailed = false;
    // The version of each image card's thumbnail as it was when read, by card; see
    // PictureVersion. A picture rewritten under the same card makes another entry.
    QHash<QUuid, QString> pictureVersions;

    // The library's answer for a widget whose configuration pins `pinnedFolderID`. The pin
    // is in force only when the library could show that folder: a deleted pin falls back
    // and the widget then offers every folder.
    QuickCopyEntry(const ExtensionLibraryData& data, const std::optional<QUuid>& pinnedFolderID);

    // The four sample cards of the gallery and placeholders; never read from a store.
    static QuickCopyEntry demo();
    // The entry of a read that failed.
    static QuickCopyEntry readFailure();

    // Reads through `load` (folder to show, fallback folder) and never fails: the pin
    // when there is one, else the widget's own selection, which is always the fallback. A
    // failed read is logged by its domain and code only and gives `readFailure()`.
    using Loader = std::function<Result<ExtensionLibraryData>(const std::optional<QUuid>& folderID,
                                                              const std::optional<QUuid>& fallbackID)>;
    static QuickCopyEntry reading(const std::optional<QUuid>& pinnedFolderID,
                                  const std::optional<QUuid>& selectedFolderID, const Loader& load);

    // The shared library, read at most `limit` cards at a time. A store that Pinora has not
    // made yet is an empty library, not a failure: the widget shows its empty state and
    // follows the store once it appears.
    static Loader libraryLoader(int limit);

    // What tells one thumbnail file of a card from another (its size and time), or an empty
    // text when the card has none. It looks at the disk: called off the GUI thread only.
    using PictureVersion = std::function<QString(const QUuid& clipID)>;
    static PictureVersion thumbnailVersion(ImageStore store);
    // Notes the picture version of each image card.
    void notePictures(const PictureVersion& version);

    // Whether the widget would show `other` exactly as this one: everything alike but the
    // moment each was made.
    bool showsTheSameAs(const QuickCopyEntry& other) const;

    // When the widget should read again on its own: 300 s after a failed read; never for
    // any other entry (a reload signal, a switch or a store change reloads it).
    static constexpr int retrySeconds = 300;
    std::optional<QDateTime> reloadAfter() const;

    // Nothing read yet: no folder, no cards, no failure.
    QuickCopyEntry() = default;
};

} // namespace pinora
