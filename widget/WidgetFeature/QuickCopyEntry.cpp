/*
 * Builds the value a widget shows, from a library answer, from samples or from a failure.
 * reading() picks the folder, calls the loader and turns an error into a failure entry, so its
 * caller gets an entry either way. notePictures() then adds thumbnail versions, which
 * showsTheSameAs() compares with the rest; call it before comparing, or a rewritten picture goes
 * unnoticed.
 */
#include "QuickCopyEntry.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "FolderDisplay.h"
#include "L10n.h"
#include "Log.h"
#include "LogFormat.h"

#include <QFileInfo>

namespace pinora {

QuickCopyEntry::QuickCopyEntry(const ExtensionLibraryData& data,
                               const std::optional<QUuid>& pinnedFolderID)
    : date(QDateTime::currentDateTimeUtc()), cards(data.cards),
      currentFolderID(data.selectedFolderID)
{
    // The library reports the folder it really chose. With pin A and an answer for B the pin has
    // lost, so the tabs are filled below; with pin A and an answer for A they stay empty.
    const bool pinInForce = pinnedFolderID && pinnedFolderID == data.selectedFolderID;
    if (const std::optional<FolderSummary> current = data.currentFolder())
        folderName = FolderDisplay::name(*current);
    if (!pinInForce)
        tabs = data.folders;
}

QuickCopyEntry QuickCopyEntry::demo()
{
    const auto sample = [](int n, const QString& name, const QString& preview, ClipType type) {
        // The last UUID group has room for one digit after its eleven zeros, so n must stay
        // between 0 and 9. Fixed ids also keep the samples the same from one call to the next.
        const QUuid id(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(n));
        return ExtensionClip(id, l10n::text(QStringLiteral("widget.demo.%1.title").arg(name)),
                             preview, type, QString(), false);
    };
    QuickCopyEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.folderName = l10n::text(QStringLiteral("widget.demo.folder"));
    entry.cards = {
        sample(1, QStringLiteral("address"), l10n::text(QStringLiteral("widget.demo.address.preview")),
               ClipType::text),
        sample(2, QStringLiteral("signature"),
               l10n::text(QStringLiteral("widget.demo.signature.preview")), ClipType::text),
        sample(3, QStringLiteral("reply"), l10n::text(QStringLiteral("widget.demo.reply.preview")),
               ClipType::richText),
        sample(4, QStringLiteral("brandColor"), QStringLiteral("#2ACCFF"), ClipType::color),
    };
    return entry;
}

QuickCopyEntry QuickCopyEntry::readFailure()
{
    QuickCopyEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.readFailed = true;
    return entry;
}

QuickCopyEntry QuickCopyEntry::reading(const std::optional<QUuid>& pinnedFolderID,
                                       const std::optional<QUuid>& selectedFolderID,
                                       const Loader& load)
{
    // The widget's own selection goes along as the fallback even when a pin is tried first.
    const std::optional<QUuid> shown = pinnedFolderID ? pinnedFolderID : selectedFolderID;
    const Result<ExtensionLibraryData> data = load(shown, selectedFolderID);
    if (!data) {
        // The message may quote card content (a damaged row, a path): only the code is kept.
        qCWarning(log::widgetLibrary(), "could not read clips [%s]",
                  qUtf8Printable(LogFormat::errorCode(data.error())));
        return readFailure();
    }
    return QuickCopyEntry(*data, pinnedFolderID);
}

QuickCopyEntry::Loader QuickCopyEntry::libraryLoader(int limit)
{
    return [limit](const std::optional<QUuid>& folderID,
                   const std::optional<QUuid>& fallbackID) -> Result<ExtensionLibraryData> {
        // Looked up inside the lambda, so each read checks again whether the store exists.
        const QString store = ClipStore::configuration(AppGroup::identifier).url;
        if (!QFileInfo::exists(store))
            return ExtensionLibraryData();
        return ExtensionLibrary::load(folderID, fallbackID, limit);
    };
}

QuickCopyEntry::PictureVersion QuickCopyEntry::thumbnailVersion(ImageStore store)
{
    // The store moves into the closure, which may be called long after this function has returned.
    return [store = std::move(store)](const QUuid& clipID) {
        const QFileInfo file(store.path(clipID, BlobKind::thumbnail));
        if (!file.exists())
            return QString();
        // Thumbnails are written whole under their card's name: a new one has another time
        // or size, and the same file read twice has the same.
        return QStringLiteral("%1-%2").arg(file.size()).arg(
            file.lastModified().toMSecsSinceEpoch());
    };
}

void QuickCopyEntry::notePictures(const PictureVersion& version)
{
    if (!version)
        return;
    for (const ExtensionClip& card : cards) {
        // A card without a thumbnail is noted too, with an empty text. When its file appears later
        // the text changes, and the two entries no longer compare alike.
        if (card.type == ClipType::image)
            pictureVersions.insert(card.id, version(card.id));
    }
}

bool QuickCopyEntry::showsTheSameAs(const QuickCopyEntry& other) const
{
    // The date is left out because it differs from read to read; with it, hardly two entries would
    // match.
    return folderName == other.folderName && cards == other.cards && tabs == other.tabs &&
           currentFolderID == other.currentFolderID && readFailed == other.readFailed &&
           pictureVersions == other.pictureVersions;
}

std::optional<QDateTime> QuickCopyEntry::reloadAfter() const
{
    if (!readFailed)
        return std::nullopt;
    // Counted from when the entry was made, not from when it is put on show.
    return date.addSecs(retrySeconds);
}

} // namespace pinora
