#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>

namespace pinora {

// The modifier state a key is translated in. `command` is the program's main shortcut
// modifier, Ctrl on this desktop.
enum class KeyState { none, command, shift };

// How one keyboard layout turns key codes into key symbols, fixed when it was taken: a
// later layout switch or keymap change does not alter a translator already handed out.
struct KeyTranslator {
    quint32 minKeyCode = 0;
    quint32 maxKeyCode = 0;
    // The key symbol the key types in `state`, or 0 when it types nothing.
    std::function<quint32(quint32 keyCode, KeyState state)> keysym;
};

// One global hot key: a key code of the current keymap and the modifiers held with it.
struct HotKey {
    quint32 keyCode = 0;
    Qt::KeyboardModifiers modifiers;

    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// The keyboard as the shortcuts see it: layout translation and one global hot key.
class KeyboardPlatform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The translators of the layouts in force now: the active layout and the first layout
    // that types Latin letters ("ASCII-capable"), in that order, or the other way round
    // with `asciiCapableFirst`. Two equal entries when they are the same layout; none
    // without a keyboard.
    virtual QList<KeyTranslator> translators(bool asciiCapableFirst) = 0;

    // The key that types `keysym`, the active layout searched first, its first level
    // before the others; none when no key types it.
    virtual std::optional<quint32> keyCodeForKeysym(quint32 keysym) = 0;

    // Makes `hotKey` the one global hot key. True when it is registered afterwards
    // (replacing the earlier one, or being it already); false when it cannot be, and then
    // the earlier registration stays as it was.
    virtual bool registerHotKey(const HotKey& hotKey) = 0;
    // Why the last refused registration was refused: the code of the X error the server
    // answered the grab with (BadAccess, 10, when another program holds the combination),
    // or none when no grab was asked for (no X server, no key of the keymap).
    std::optional<int> lastRefusalError() const { return m_lastRefusalError; }
    // Releases the hot key, if any.
    virtual void unregisterHotKey() = 0;

signals:
    // The hot key went down; a held key fires once.
    void hotKeyPressed();
    // The active layout changed or the keymap was replaced.
    void layoutChanged();

protected:
    void setLastRefusalError(std::optional<int> error) { m_lastRefusalError = error; }

private:
    std::optional<int> m_lastRefusalError;
};

// The text a key symbol stands for in a shortcut: its character, or the accent of a dead
// key (translation never composes); empty for keys that type no character.
QString keysymText(quint32 keysym);

} // namespace pinora
