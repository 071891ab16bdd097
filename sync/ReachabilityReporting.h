#pragma once

#include <functional>

namespace pinora {

// Whether the network is usable, as the sync engine asks it: it refuses rounds while
// offline and asks for one whenever the network comes back.
class ReachabilityReporting {
public:
    virtual ~ReachabilityReporting() = default;

    virtual bool isOnline() const = 0;
    // Begins watching the network; later calls do nothing.
    virtual void start() = 0;
    // Runs `handler` at every change from unusable to usable, in the order handlers were
    // added. Handlers are never removed.
    virtual void addHandler(std::function<void()> handler) = 0;
};

} // namespace pinora
