/*
 * Gives folders their names and symbols. name() first asks whether the id is that of a smart
 * folder and only then uses the stored name.
 */
#include "FolderDisplay.h"

#include "ClipQueries.h"
#include "L10n.h"

namespace pinora {

QString FolderDisplay::smartFolderNameKey(SmartFolder folder)
{
    // Whatever is not recents counts as images, here and in smartFolderIconName, so a further
    // smart folder needs both changed.
    return folder == SmartFolder::recents ? QStringLiteral("smartFolder.recents")
                                          : QStringLiteral("smartFolder.images");
}

QString FolderDisplay::smartFolderName(SmartFolder folder)
{
    return l10n::text(smartFolderNameKey(folder));
}

QString FolderDisplay::smartFolderIconName(SmartFolder folder)
{
    return folder == SmartFolder::recents ? QStringLiteral("clock") : QStringLiteral("photo.stack");
}

QString FolderDisplay::folderIconName()
{
    return QStringLiteral("folder.fill");
}

QString FolderDisplay::name(const FolderSummary& summary)
{
    if (const auto smart = smartFolderFromId(summary.id))
        return smartFolderName(*smart);
    return summary.storedName;
}

} // namespace pinora
