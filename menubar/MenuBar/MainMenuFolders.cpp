/*
 * Publishes the live folders as switch targets on the action bus, once at the start and again
 * after saves that may concern folders, unless the main window is shown.
 */
#include "MainMenuFolders.h"

#include "AppActions.h"
#include "Folder.h"
#include "FolderSelectionModel.h"
#include "ModelContext.h"
#include "SaveNotifications.h"

#include <QPointer>

namespace pinora::MainMenuFolders {

namespace {

struct Observer {
    QMetaObject::Connection connection;
};

Observer& observer()
{
    // One connection for the whole process, so a second start() replaces the first observer
    // instead of adding another.
    static Observer instance;
    return instance;
}

} // namespace

void publish(ModelContext& context, AppActions& actions)
{
    const auto selection = FolderSelectionModel::initMainWindow();
    selection->publishSwitchTargets(Folder::live(context), actions);
}

void start(ModelContext& context, AppActions& actions, std::function<bool()> mainWindowShown)
{
    // The list follows the store the menu belongs to now, also after a reset.
    QObject::disconnect(observer().connection);
    publish(context, actions);
    QPointer<AppActions> bus(&actions);
    QPointer<ModelContext> target(&context);
    // The bus is the receiver, so its destruction ends the connection; the context has no such tie
    // and is checked through its pointer.
    observer().connection = QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, &actions,
        [bus, target, mainWindowShown](ModelContext*, const SavedChanges& changes) {
            if (!bus || !target || (mainWindowShown && mainWindowShown()))
                return;
            // Unknown changes may include folders, so they publish too.
            if (!changes.isUnknown() && !changes.touches<Folder>())
                return;
            publish(*target, *bus);
        });
}

} // namespace pinora::MainMenuFolders
