#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace pinora {

// The backend's maintenance state as the manual sync consults it: whether maintenance
// is announced, its text, and a fresh fetch of the app configuration. Built over the
// app configuration store by whoever owns it.
struct MaintenanceNotice {
    std::function<bool()> isActive;
    std::function<QString()> message;
    std::function<QCoro::Task<void>()> refresh;
};

} // namespace pinora
