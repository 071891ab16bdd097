#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace pinora {

class AppConfigStore;

// The backend's maintenance state as a screen consults it: whether maintenance is
// announced, the sentence to show, and a fresh fetch of the app configuration, without the
// screen holding the app configuration store itself.
struct MaintenanceNotice {
    std::function<bool()> isActive;
    std::function<QString()> message;
    // Returns when the fetch has ended, also when it joined one already running.
    std::function<QCoro::Task<void>()> refresh;
    // Calls `onChange` whenever isActive or message may answer differently, for as long as
    // `context` lives. Absent in a notice that never changes.
    std::function<void(QObject* context, std::function<void()> onChange)> observe;

    // A notice over the store, which every copy keeps alive. isActive and message read
    // the store at each call.
    static MaintenanceNotice over(std::shared_ptr<AppConfigStore> store);
};

} // namespace pinora
