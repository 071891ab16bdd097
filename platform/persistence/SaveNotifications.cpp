/*
 * Creates one process-wide object on first use, after registering its signal's argument type, and
 * never deletes it.
 */
#include "SaveNotifications.h"

namespace pinora {

SaveNotifications& SaveNotifications::instance()
{
    static SaveNotifications* notifications = [] {
        qRegisterMetaType<pinora::SavedChanges>();
        return new SaveNotifications;
    }();
    return *notifications;
}

} // namespace pinora
