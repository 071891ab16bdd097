#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace pinora {

// Keeps the tray panel open while something is dragged onto it or was just dropped on it:
// the drop itself takes the focus away from the panel for a moment, and a panel that
// closed then would swallow what the user dropped. GUI thread only.
class MenuBarDropHold {
public:
    using Clock = std::chrono::steady_clock;
    enum class Decision { close, startHold, holding };

    // A drop this recent still holds the panel.
    static constexpr std::chrono::milliseconds recentDrop{500};

    explicit MenuBarDropHold(std::function<Clock::time_point()> now = &Clock::now);

    bool isDragOver() const { return m_dragOver; }
    void setDragOver(bool over) { m_dragOver = over; }
    // The panel tells us of every drop, from our own clock.
    void recordDrop() { m_lastDrop = m_now(); }
    bool isHolding() const { return m_holdStart.has_value(); }

    // The answer to a request to close the panel.
    Decision shouldHold(bool leftButtonDown);
    // Ends the hold; whether the panel stays open because a drop came in meanwhile.
    bool endHold();
    void reset();

private:
    bool dropSince(Clock::time_point start) const;

    std::function<Clock::time_point()> m_now;
    bool m_dragOver = false;
    std::optional<Clock::time_point> m_holdStart;
    std::optional<Clock::time_point> m_lastDrop;
};

} // namespace pinora
