#pragma once

#include "KeyboardPlatform.h"
#include "ShortcutCombo.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace pinora {

// What the keys type in the layouts in force, asked anew every time: a label or a reserved
// test always follows the layout of the moment. `revision` counts layout switches, so that
// views showing a layout label recompute it.
class KeyboardLayout final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    // Without a keyboard every question is answered with nothing.
    explicit KeyboardLayout(KeyboardPlatform* keyboard, QObject* parent = nullptr);

    int revision() const { return m_revision; }

    // The key that types `character`, active layout first, then the ASCII-capable one.
    std::optional<quint32> keyCode(const QString& character,
                                   std::optional<quint32> preferred = std::nullopt) const;
    // The printable lower-cased texts a key types, active layout first.
    QStringList characters(qint64 keyCode) const;
    // What a combination's recorded key types now, ASCII-capable layout first; none for a
    // combination without key code, without key, or with a named key.
    std::optional<QString> layoutKeyLabel(const ShortcutCombo& combo) const;

    // The key of a named key ("left"), or none.
    std::optional<quint32> namedKeyCode(const QString& name) const;
    // The name of the key at `keyCode` in the active layout when it is a named key.
    std::optional<QString> namedKeyAt(quint32 keyCode) const;
    // The keys of the digits 1 to 9 of the main row, in digit order (keypad keys not).
    QList<quint32> digitKeyCodes() const;

    // A key press as the recorder sees it: what the key types with only Shift applied.
    // `keyCode` is the X11 key code (a key event's native scan code under xcb).
    ShortcutKeyPress keyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers) const;
    std::optional<ShortcutCombo> comboFor(quint32 keyCode, Qt::KeyboardModifiers modifiers,
                                          bool digitsOnly) const;

signals:
    void revisionChanged();

private:
    QList<KeyTranslator> translators(bool asciiCapableFirst) const;

    QPointer<KeyboardPlatform> m_keyboard;
    int m_revision = 0;
};

// The hot key a combination is grabbed as; none without a key code.
std::optional<HotKey> hotKeyFor(const ShortcutCombo& combo);

} // namespace pinora
