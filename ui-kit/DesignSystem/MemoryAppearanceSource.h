/*
 * Holds an appearance in memory and signals when set() is given a different one.
 */
#pragma once

#include "AppearanceSource.h"

namespace pinora {

// An appearance set by hand.
class MemoryAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    explicit MemoryAppearanceSource(DesktopAppearance appearance = {}, QObject* parent = nullptr)
        : AppearanceSource(parent), m_appearance(appearance)
    {
    }

    DesktopAppearance current() const override { return m_appearance; }
    void set(const DesktopAppearance& appearance)
    {
        if (appearance == m_appearance)
            return;
        // Stored before the signal, so a slot that calls current() reads the new value.
        m_appearance = appearance;
        emit changed();
    }

private:
    DesktopAppearance m_appearance;
};

} // namespace pinora
