/*
 * Answers for the desktop from public fields that a test sets, and appends the accepted key events
 * to a list. Presses and releases share one method, which looks at the last recorded event to
 * decide whether a release is still owed once permission is gone.
 */
#include "MemoryAutoPaste.h"

#include <algorithm>

namespace pinora {

std::optional<quint32> MemoryAutoPaste::keyCodeFor(const QString& character,
                                                   std::optional<quint32> preferred)
{
    const QList<quint32> keys = layout.value(character.toLower());
    if (keys.isEmpty())
        return std::nullopt;
    // A preferred key counts only if it is among the character's keys: with {55} for "v", a
    // preference of 9 still gives 55.
    if (preferred && keys.contains(*preferred))
        return preferred;
    return *std::min_element(keys.cbegin(), keys.cend());
}

bool MemoryAutoPaste::shareClipboardAsPrimary()
{
    if (!ownsClipboard)
        return false;
    ++primaryShares;
    return true;
}

bool MemoryAutoPaste::activate(const ActiveWindow& window)
{
    if (!window.isValid())
        return false;
    active = window;
    return true;
}

bool MemoryAutoPaste::postKeyDown(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    return post(keyCode, modifiers, true);
}

bool MemoryAutoPaste::postKeyUp(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    return post(keyCode, modifiers, false);
}

bool MemoryAutoPaste::post(quint32 keyCode, Qt::KeyboardModifiers modifiers, bool down)
{
    // A key we pressed is always let go, as on the desktop.
    const bool keyDown = !posted.isEmpty() && posted.last().down;
    // Without permission, a release passes right after a recorded press, but a second release in a
    // row is refused.
    if (!isPermitted() && (down || !keyDown))
        return false;
    posted.append(KeyEvent{keyCode, modifiers, down});
    return true;
}

} // namespace pinora
