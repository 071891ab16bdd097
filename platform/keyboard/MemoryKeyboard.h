#pragma once

#include "KeyboardPlatform.h"

#include <QHash>

namespace pinora {

// A keyboard in memory for tests: layouts given as tables, a hot key that other
// "programs" can hold, and presses fired by hand.
class MemoryKeyboard final : public KeyboardPlatform {
    Q_OBJECT
public:
    // One layout: the key symbol of each key code in each modifier state. A key missing
    // from `command` or `shift` types its `none` symbol there.
    struct Layout {
        QHash<quint32, quint32> none;
        QHash<quint32, quint32> command;
        QHash<quint32, quint32> shift;
        bool asciiCapable = true;
    };

    using KeyboardPlatform::KeyboardPlatform;

    // A layout of the common keys of a US keyboard under the usual X11 key codes.
    static Layout usLayout();

    void setLayouts(QList<Layout> layouts, int active = 0);
    void setActiveLayout(int active);

    QList<KeyTranslator> translators(bool asciiCapableFirst) override;
    std::optional<quint32> keyCodeForKeysym(quint32 keysym) override;
    bool registerHotKey(const HotKey& hotKey) override;
    void unregisterHotKey() override;

    // Combinations another program holds: registering them is refused.
    void setTakenElsewhere(QList<HotKey> taken) { m_taken = std::move(taken); }
    // Every registration is refused with this X error from now on (none: as usual).
    void refuseWith(std::optional<int> xError) { m_refusal = xError; }
    static constexpr int badAccess = 10;
    std::optional<HotKey> registered() const { return m_registered; }
    int registrationAttempts() const { return m_attempts; }
    // Fires the hot key as a press of `hotKey` would, when it is the registered one.
    void press(const HotKey& hotKey);

private:
    KeyTranslator translator(int layout) const;

    QList<Layout> m_layouts;
    int m_active = 0;
    QList<HotKey> m_taken;
    std::optional<int> m_refusal;
    std::optional<HotKey> m_registered;
    int m_attempts = 0;
};

} // namespace pinora
