/*
 * Checks the folder's text form, stores the folder as the shared selection and then asks for a
 * reload; the overload without arguments supplies the real suite and signal.
 */
#include "SelectWidgetFolderIntent.h"

#include "AppGroup.h"
#include "ExtensionPreferences.h"
#include "UuidText.h"
#include "WidgetRefresh.h"

namespace pinora {

SelectWidgetFolderIntent::SelectWidgetFolderIntent(const QUuid& folderID)
    : folderID(uuidText(folderID))
{
}

bool SelectWidgetFolderIntent::perform(DefaultsSuite& suite,
                                       const std::function<void()>& reload) const
{
    const std::optional<QUuid> id = parseUuid(folderID);
    if (!id)
        return false;
    // Written before the reload, so that the reads it sets off can find the new selection.
    ExtensionPreferences::setSelectedFolderID(*id, suite);
    reload();
    return true;
}

bool SelectWidgetFolderIntent::perform() const
{
    return perform(AppGroup::defaults(), &WidgetRefresh::reload);
}

} // namespace pinora
