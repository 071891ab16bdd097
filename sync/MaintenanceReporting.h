#pragma once

#include <QDateTime>

#include <optional>

namespace pinora {

// Where sync code learns of backend maintenance, and how it tells the program at once when
// an answer says so, without waiting for the next configuration fetch.
class MaintenanceReporting {
public:
    virtual ~MaintenanceReporting() = default;

    virtual bool isInMaintenance() const = 0;
    // Puts the program into maintenance; a given end replaces the announced one.
    virtual void reportMaintenance(const std::optional<QDateTime>& estimatedEndAt) = 0;
};

} // namespace pinora
