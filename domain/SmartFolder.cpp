/*
 * Maps smart folders to their text names, fixed ids, card limits and default visibility. The
 * reverse lookups run allSmartFolders() through the forward mapping, so both directions agree, but
 * a folder left out of that list is never found.
 */
#include "SmartFolder.h"

namespace pinora {

QString rawValue(SmartFolder folder)
{
    switch (folder) {
    case SmartFolder::recents:
        return QStringLiteral("recents");
    case SmartFolder::images:
        return QStringLiteral("images");
    }
    Q_UNREACHABLE();
}

std::optional<SmartFolder> smartFolderFromRawValue(QStringView raw)
{
    for (SmartFolder folder : allSmartFolders()) {
        if (raw == rawValue(folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

// Every folder other than recents gets 0x02, so a third folder would need a digit of its own to
// keep ids unique.
QUuid smartFolderId(SmartFolder folder)
{
    // The two ids differ only in their last digit.
    const uchar last = folder == SmartFolder::recents ? 0x01 : 0x02;
    return QUuid(0, 0, 0, 0, 0, 0, 0, 0x5A, 0x00, 0x00, last);
}

std::optional<SmartFolder> smartFolderFromId(const QUuid& id)
{
    for (SmartFolder folder : allSmartFolders()) {
        if (id == smartFolderId(folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

bool isSmartFolder(const QUuid& id)
{
    return smartFolderFromId(id).has_value();
}

std::optional<int> cardLimit(SmartFolder folder)
{
    if (folder == SmartFolder::recents) {
        return 50;
    }
    return std::nullopt;
}

bool isHiddenByDefault(SmartFolder folder)
{
    return folder == SmartFolder::images;
}

} // namespace pinora
