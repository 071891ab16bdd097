#pragma once

#include <QList>

#include <chrono>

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
    // Keeps the end of launching from draining the queue: it collects until runPending().
    void hold() { m_held = true; }
    // The end of launching: drains unless held.
    void runPendingUnlessHeld();
    bool isDrained() const { return !m_pending.has_value(); }

private:
    std::optional<QList<Work>> m_pending = QList<Work>{};
    bool m_held = false;
};

// The program's one launch queue. register() must run before the event loop starts; the
// first turn of the loop drains the queue, as the end of launching, unless the drain is
// held for the first frame of the main window.
namespace AppLaunch {

// Arranges the drain on the first turn of the event loop; once per process.
void registerObserver();
// Keeps the queue collecting past the first turn until runPending() is called, or until
// `longest` has passed, whichever comes first.
void holdUntilDrained(std::chrono::milliseconds longest);
void perform(LaunchQueue::Work work);
void runPending();
LaunchQueue& queue();

} // namespace AppLaunch
} // namespace pinora
