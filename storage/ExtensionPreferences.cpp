/*
 * Keeps folder choices as UUID text, one key for each place that has a choice. The public
 * functions differ in their key and leave the conversion to two private helpers; the overloads
 * without a suite pass the app-group one to their counterparts. Nothing here checks that a folder
 * exists, so a caller has to match the ID against the current folders.
 */
#include "ExtensionPreferences.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"
#include "UuidText.h"

namespace pinora::ExtensionPreferences {

namespace {
// An absent key and unparsable text both give nullopt, so callers cannot tell them apart.
std::optional<QUuid> folderID(const QString& key, DefaultsSuite& suite)
{
    const std::optional<QString> text = suite.string(key);
    return text ? parseUuid(*text) : std::nullopt;
}

// The text written here has to stay in a form that parseUuid() accepts, or the choice reads back
// as no folder.
void setFolderID(const QString& key, const QUuid& folderID, DefaultsSuite& suite)
{
    suite.setString(key, uuidText(folderID));
}
} // namespace

std::optional<QUuid> appFolderID(DefaultsSuite& suite)
{
    return folderID(appFolderKey, suite);
}

std::optional<QUuid> appFolderID()
{
    return appFolderID(AppGroup::defaults());
}

std::optional<QUuid> selectedFolderID(DefaultsSuite& suite)
{
    return folderID(selectedFolderKey, suite);
}

std::optional<QUuid> selectedFolderID()
{
    return selectedFolderID(AppGroup::defaults());
}

void setSelectedFolderID(const QUuid& id, DefaultsSuite& suite)
{
    setFolderID(selectedFolderKey, id, suite);
}

void setSelectedFolderID(const QUuid& id)
{
    setSelectedFolderID(id, AppGroup::defaults());
}

std::optional<QUuid> keyboardFolderID(DefaultsSuite& suite)
{
    return folderID(keyboardFolderKey, suite);
}

std::optional<QUuid> keyboardFolderID()
{
    return keyboardFolderID(AppGroup::defaults());
}

void setKeyboardFolderID(const QUuid& id, DefaultsSuite& suite)
{
    setFolderID(keyboardFolderKey, id, suite);
}

void setKeyboardFolderID(const QUuid& id)
{
    setKeyboardFolderID(id, AppGroup::defaults());
}

std::optional<QUuid> shareFolderID(DefaultsSuite& suite)
{
    return folderID(shareFolderKey, suite);
}

std::optional<QUuid> shareFolderID()
{
    return shareFolderID(AppGroup::defaults());
}

void setShareFolderID(const QUuid& id, DefaultsSuite& suite)
{
    setFolderID(shareFolderKey, id, suite);
}

void setShareFolderID(const QUuid& id)
{
    setShareFolderID(id, AppGroup::defaults());
}

} // namespace pinora::ExtensionPreferences
