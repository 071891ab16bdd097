#pragma once

#include "APIError.h"

#include <functional>

namespace pinora {

// The server-sent change stream as the sync engine drives it: started while its gates
// hold, stopped by a sign-out, maintenance or switching auto-sync off. While running it
// calls `onEvent` once per successful connection and once per change event, and
// `onMaintenance` when the backend answers with maintenance.
class RealtimeListening {
public:
    virtual ~RealtimeListening() = default;

    // Whether a listening task exists.
    virtual bool isRunning() const = 0;
    virtual void start(std::function<void()> onEvent,
                       std::function<void(const APIError&)> onMaintenance) = 0;
    // Cancels the listening task and forgets it.
    virtual void stop() = 0;
};

} // namespace pinora
