/*
 * Answers the keyboard interface from hash tables, with no X server. Layout questions read the
 * table list and the active index, which the two setters replace and announce through
 * layoutChanged. Registering only records a hot key once two refusal checks have passed, and press
 * compares its argument with that record before emitting hotKeyPressed.
 */
#include "MemoryKeyboard.h"

#include <xkbcommon/xkbcommon.h>

namespace pinora {

MemoryKeyboard::Layout MemoryKeyboard::usLayout()
{
    Layout layout;
    // Evdev key codes of the main block, row by row.
    const auto row = [&](quint32 first, const char* lower, const char* upper) {
        // The position in the string is the offset from `first`: row(24, ...) gives q code 24 and
        // w code 25. `upper` must be as long as `lower`, whose terminator alone ends the loop.
        for (quint32 i = 0; lower[i]; ++i) {
            layout.none.insert(first + i, quint32(uchar(lower[i])));
            layout.shift.insert(first + i, quint32(uchar(upper[i])));
        }
    };
    row(10, "1234567890-=", "!@#$%^&*()_+");
    row(24, "qwertyuiop[]", "QWERTYUIOP{}");
    row(38, "asdfghjkl;'`", "ASDFGHJKL:\"~");
    row(51, "\\zxcvbnm,./", "|ZXCVBNM<>?");
    const std::pair<quint32, quint32> named[] = {
        {9, XKB_KEY_Escape},     {22, XKB_KEY_BackSpace}, {23, XKB_KEY_Tab},
        {36, XKB_KEY_Return},    {65, XKB_KEY_space},     {111, XKB_KEY_Up},
        {113, XKB_KEY_Left},     {114, XKB_KEY_Right},    {116, XKB_KEY_Down},
        {37, XKB_KEY_Control_L}, {50, XKB_KEY_Shift_L},   {64, XKB_KEY_Alt_L},
        {133, XKB_KEY_Super_L},  {71, XKB_KEY_F5},        {84, XKB_KEY_KP_5},
    };
    // These go into `none` alone, so the translator's fallback gives the same symbol with Ctrl or
    // Shift.
    for (const auto& [code, keysym] : named)
        layout.none.insert(code, keysym);
    return layout;
}

void MemoryKeyboard::setLayouts(QList<Layout> layouts, int active)
{
    m_layouts = std::move(layouts);
    m_active = active;
    emit layoutChanged();
}

void MemoryKeyboard::setActiveLayout(int active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit layoutChanged();
}

KeyTranslator MemoryKeyboard::translator(int index) const
{
    KeyTranslator result;
    result.minKeyCode = 8;
    result.maxKeyCode = 255;
    // The lambda holds its own copy of the layout, which keeps it fixed after a later setLayouts.
    // An unknown key code gives 0.
    result.keysym = [layout = m_layouts.at(index)](quint32 keyCode, KeyState state) {
        const quint32 plain = layout.none.value(keyCode);
        switch (state) {
        case KeyState::command:
            return layout.command.value(keyCode, plain);
        case KeyState::shift:
            return layout.shift.value(keyCode, plain);
        case KeyState::none:
            break;
        }
        return plain;
    };
    return result;
}

QList<KeyTranslator> MemoryKeyboard::translators(bool asciiCapableFirst)
{
    // An index outside the list counts as having no keyboard, and the at() calls below rely on
    // this check.
    if (m_active < 0 || m_active >= m_layouts.size())
        return {};
    // Stays the active layout when that one is capable or when no layout is, so both entries are
    // then equal.
    int ascii = m_active;
    if (!m_layouts.at(m_active).asciiCapable) {
        for (int i = 0; i < m_layouts.size(); ++i) {
            if (m_layouts.at(i).asciiCapable) {
                ascii = i;
                break;
            }
        }
    }
    if (asciiCapableFirst)
        return {translator(ascii), translator(m_active)};
    return {translator(m_active), translator(ascii)};
}

std::optional<quint32> MemoryKeyboard::keyCodeForKeysym(quint32 keysym)
{
    if (m_active < 0 || m_active >= m_layouts.size())
        return std::nullopt;
    QList<int> order{m_active};
    for (int i = 0; i < m_layouts.size(); ++i) {
        if (i != m_active)
            order.append(i);
    }
    for (const int index : order) {
        const Layout& layout = m_layouts.at(index);
        std::optional<quint32> lowest;
        // QHash has no fixed iteration order, so the lowest code is picked by comparison to keep
        // the answer repeatable.
        for (auto it = layout.none.cbegin(); it != layout.none.cend(); ++it) {
            if (it.value() == keysym && (!lowest || it.key() < *lowest))
                lowest = it.key();
        }
        if (lowest)
            return lowest;
    }
    return std::nullopt;
}

bool MemoryKeyboard::registerHotKey(const HotKey& hotKey)
{
    ++m_attempts;
    // Both refusals return before m_registered is written, which keeps the earlier hot key.
    if (m_refusal) {
        setLastRefusalError(m_refusal);
        return false;
    }
    if (m_taken.contains(hotKey)) {
        setLastRefusalError(badAccess);
        return false;
    }
    m_registered = hotKey;
    return true;
}

void MemoryKeyboard::unregisterHotKey()
{
    m_registered.reset();
}

void MemoryKeyboard::press(const HotKey& hotKey)
{
    if (m_registered && *m_registered == hotKey)
        emit hotKeyPressed();
}

} // namespace pinora
