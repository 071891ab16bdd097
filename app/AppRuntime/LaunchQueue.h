#pragma once

#include <QList>

#include <functional>
#include <optional>

namespace pinora {

// Work that must wait until the application has finished launching (its event loop runs):
// held in submission order while collecting, run at once after. Draining takes the list
// first and runs it afterwards, so work submitted by a drained closure runs inside that
// closure, before the closures after it. There is no way back to collecting.
//
// GUI thread only.
class LaunchQueue {
public:
    using Work = std::function<void()>;

    void perform(Work work);
    void runPending();
    bool isDrained() const { return !m_pending.has_value(); }

private:
    std::optional<QList<Work>> m_pending = QList<Work>{};
};

// The program's one launch queue. register() must run before the event loop starts; the
// first turn of the loop drains the queue, as the end of launching.
namespace AppLaunch {

// Arranges the drain on the first turn of the event loop; once per process.
void registerObserver();
void perform(LaunchQueue::Work work);
void runPending();
LaunchQueue& queue();

} // namespace AppLaunch
} // namespace pinora
