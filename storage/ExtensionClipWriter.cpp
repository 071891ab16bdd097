/*
 * Adds one card to the shared store in a fixed order. The write runs inside StoreWrite::withLock,
 * and the widget reload and the change notice follow only when it succeeds. Inside the lock, the
 * sign-out and asset checks come before the container is opened, and folders are seeded before one
 * is chosen. saveImage() puts the files in place first because save() checks for them, and deletes
 * them again if the save fails.
 */
#include "ExtensionClipWriter.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ImageStore.h"
#include "LibraryChanges.h"
#include "StarterFolders.h"
#include "StoreWrite.h"
#include "SyncPreferences.h"
#include "WidgetRefresh.h"

namespace pinora::ExtensionClipWriter {

namespace {

QString describe(Failure failure)
{
    switch (failure) {
    case Failure::accountReset:
        return QStringLiteral("a sign-out is pending");
    case Failure::missingAsset:
        return QStringLiteral("the card's image files are missing");
    }
    return {};
}

// Cards that keep bytes rather than text must bring their blob files along.
Status checkAssets(const ClipCard& card, const ImageStore& images)
{
    const std::optional<ClipType> type = clipTypeFromRawValue(card.typeRawValue());
    if (type && !hasBinaryContent(*type))
        return {};
    // An unknown raw type also gets here and needs its original, just like a binary type.
    if (!images.exists(card.id(), BlobKind::original))
        return error(Failure::missingAsset);
    // An empty optional never equals ClipType::image, so an unknown type needs no thumbnail.
    if (type == ClipType::image && !images.exists(card.id(), BlobKind::thumbnail))
        return error(Failure::missingAsset);
    return {};
}

Result<std::shared_ptr<Folder>> chooseFolder(ModelContext& context,
                                             const std::optional<QUuid>& folderID)
{
    FetchDescriptor<Folder> live;
    live.predicate = FolderKey::deletedAt.isNull();
    live.sortBy = Folder::displayOrder();
    const auto folders = context.fetch(live);
    if (!folders)
        return folders.error();
    if (folders->isEmpty())
        return ClipCreation::error(ClipCreation::Failure::missingFolder);
    // A requested folder that is deleted or not in the store is no error: the loop finds no match
    // and the first folder in display order is used.
    if (folderID) {
        for (const auto& folder : *folders) {
            if (folder->id() == *folderID)
                return folder;
        }
    }
    return folders->first();
}

Status write(const std::shared_ptr<ClipCard>& card, const std::optional<QUuid>& folderID,
             const ModelConfiguration& configuration, const ImageStore& images)
{
    // Read while the lock is held, so the answer does not date from before the wait for it.
    const auto signOut = SyncPreferences::readPendingSignOut();
    if (!signOut)
        return signOut.error();
    if (*signOut)
        return error(Failure::accountReset);
    if (auto assets = checkAssets(*card, images); !assets)
        return assets;

    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        return container.error();
    ModelContext context(*container);
    // Must precede chooseFolder(), which answers an empty folder list with missingFolder.
    if (auto seeded = StarterFolders::createIfNeeded(context); !seeded)
        return seeded.error();
    const auto folder = chooseFolder(context, folderID);
    if (!folder)
        return folder.error();
    card->setFolder(*folder);
    // Set before the save so that the flag is stored together with the card.
    card->setExtensionUploadPending(true);
    return ClipCreation::save(card, context);
}

} // namespace

// The enum value becomes the error code, which failure() maps back: accountReset gives code 1 in
// this domain.
Error error(Failure failure)
{
    return Error{domain, qint64(failure), describe(failure)};
}

std::optional<Failure> failure(const Error& error)
{
    // Codes mean something only within their domain; another domain's code 1 is not an
    // accountReset.
    if (error.domain != domain)
        return std::nullopt;
    // A new Failure has to be added to this list too, or its errors come back as nullopt.
    for (Failure known : {Failure::accountReset, Failure::missingAsset}) {
        if (error.code == qint64(known))
            return known;
    }
    return std::nullopt;
}

Status save(const std::shared_ptr<ClipCard>& card, const std::optional<QUuid>& folderID)
{
    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    const ImageStore& images = ImageStore::shared();
    const Status written = StoreWrite::withLock(
        configuration, [&] { return write(card, folderID, configuration, images); });
    if (!written)
        return written;
    WidgetRefresh::reload();
    LibraryChanges::post();
    return {};
}

Status saveImage(const std::shared_ptr<ClipCard>& card, const QByteArray& original,
                 const QByteArray& thumbnail, const std::optional<QUuid>& folderID)
{
    const ImageStore& images = ImageStore::shared();
    const QUuid id = card->id();
    // A write error tells the extension nothing it could act on; a missing asset does.
    if (!images.store(original, id, BlobKind::original) ||
        !images.store(thumbnail, id, BlobKind::thumbnail)) {
        // The original may already be stored when the thumbnail fails, so the cleanup goes by card
        // ID, whichever of the two writes failed.
        images.deleteFiles(id);
        return error(Failure::missingAsset);
    }
    const Status saved = save(card, folderID);
    if (!saved)
        images.deleteFiles(id);
    return saved;
}

} // namespace pinora::ExtensionClipWriter
