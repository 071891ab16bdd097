#pragma once

#include <QtGlobal>

#include <optional>

namespace pinora {

// Tells a new press of the hot key from the auto-repeat of a held one. With detectable
// auto-repeat the server sends further presses without releases; without it, a release
// and a press with the same timestamp. Either way a held key fires once.
class HotKeyRepeatFilter {
public:
    // Whether this press opens the panel.
    bool press(quint32 time)
    {
        const bool repeat = m_held || (m_releasedAt && *m_releasedAt == time);
        m_held = true;
        return !repeat;
    }
    void release(quint32 time)
    {
        m_held = false;
        m_releasedAt = time;
    }
    void reset()
    {
        m_held = false;
        m_releasedAt.reset();
    }

private:
    bool m_held = false;
    std::optional<quint32> m_releasedAt;
};

} // namespace pinora
