#include "MaintenanceNotice.h"

#include "AppConfigStore.h"
#include "MaintenanceMessage.h"

namespace pinora {

namespace {

// The store stays alive in the coroutine's frame for as long as the fetch runs, even when
// the notice that started it is gone.
QCoro::Task<void> refreshKeeping(std::shared_ptr<AppConfigStore> store)
{
    auto refresh = store->refresh();
    co_await refresh;
}

} // namespace

MaintenanceNotice MaintenanceNotice::over(std::shared_ptr<AppConfigStore> store)
{
    MaintenanceNotice notice;
    notice.isActive = [store] { return store->isInMaintenance(); };
    notice.message = [store] { return MaintenanceMessage::text(store->maintenanceEndsAt()); };
    notice.refresh = [store] { return refreshKeeping(store); };
    notice.observe = [store](QObject* context, std::function<void()> onChange) {
        QObject::connect(store.get(), &AppConfigStore::isInMaintenanceChanged, context, onChange);
        QObject::connect(store.get(), &AppConfigStore::maintenanceEndsAtChanged, context, onChange);
    };
    return notice;
}

} // namespace pinora
