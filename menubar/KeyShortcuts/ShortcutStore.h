#pragma once

#include "KeyboardLayout.h"
#include "ShortcutCombo.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>

namespace pinora {

class DefaultsSuite;

// The outcome of a shortcut change.
struct ShortcutChangeResult {
    enum class Kind { conflict, saved, invalid, reservedBySystem, registrationFailed };
    Kind kind = Kind::saved;
    // The action that already uses the combination, for `conflict`.
    std::optional<ShortcutAction> conflictingAction;

    static ShortcutChangeResult conflict(ShortcutAction action) { return {Kind::conflict, action}; }
    static ShortcutChangeResult saved() { return {Kind::saved, {}}; }
    static ShortcutChangeResult invalid() { return {Kind::invalid, {}}; }
    static ShortcutChangeResult reservedBySystem() { return {Kind::reservedBySystem, {}}; }
    static ShortcutChangeResult registrationFailed() { return {Kind::registrationFailed, {}}; }

    friend bool operator==(const ShortcutChangeResult&, const ShortcutChangeResult&) = default;
};

// The one place that knows the key combination of every shortcut action: the built-in
// defaults, the user's overrides (kept in the standard suite under "shortcuts.custom"),
// and the rules a new combination must pass. The menu-bar controller installs the two
// hooks that register the global hot key. Used on the GUI thread only.
class ShortcutStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGlobalShortcutUnavailable READ isGlobalShortcutUnavailable NOTIFY
                   globalShortcutUnavailableChanged)
    Q_PROPERTY(bool hasAnyCustomization READ hasAnyCustomization NOTIFY overridesChanged)
public:
    static inline const QString storageKey = QStringLiteral("shortcuts.custom");

    ShortcutStore(DefaultsSuite* defaults, KeyboardLayout* layout, QObject* parent = nullptr);

    ShortcutCombo combo(ShortcutAction action) const;
    bool isCustomized(ShortcutAction action) const;
    bool hasAnyCustomization() const;
    const QMap<ShortcutAction, ShortcutCombo>& overrides() const { return m_overrides; }
    bool isGlobalShortcutUnavailable() const { return m_globalUnavailable; }
    // The keyboard layouts the checks read; none in a store made without a keyboard.
    KeyboardLayout* layout() const { return m_layout; }
    // What a combination's recorded key types in the layout of the moment (the hot key's
    // label), or none.
    std::optional<QString> layoutKeyLabel(const ShortcutCombo& combo) const
    {
        return m_layout ? m_layout->layoutKeyLabel(combo) : std::nullopt;
    }

    // The new combination for `action`, or its default when `combo` is absent.
    ShortcutChangeResult set(const std::optional<ShortcutCombo>& combo, ShortcutAction action);
    ShortcutChangeResult resetAll();

    // Installed by the menu-bar controller. `registerGlobalShortcut` returns true when the
    // combination is afterwards the registered hot key, false when it cannot be (and the
    // earlier one stays).
    std::function<bool(const ShortcutCombo&)> registerGlobalShortcut;
    std::function<void()> unregisterGlobalShortcut;

    void registerCurrentGlobalShortcut();
    // Runs `body` with the hot key released, registering it again afterwards.
    void withGlobalShortcutPaused(const std::function<void()>& body);
    // Releases the hot key until the matching resume, so that its keys reach the window
    // that has the keyboard (a recorder that is to record them); pauses nest. A new hot key
    // set meanwhile is still tried once, so that a refusal is known at once, and released
    // again until the last resume.
    void pauseGlobalShortcut();
    void resumeGlobalShortcut();
    bool isGlobalShortcutPaused() const { return m_pauses > 0; }

    // The rules behind `set`.
    ShortcutCombo defaultCombo(ShortcutAction action) const;
    bool matchesDefault(const ShortcutCombo& combo, ShortcutAction action) const;
    bool isReservedBySystem(const ShortcutCombo& combo) const;
    bool conflicts(const ShortcutCombo& newCombo, ShortcutAction action, const ShortcutCombo& other,
                   ShortcutAction otherAction) const;
    std::optional<ShortcutAction> firstConflict(const ShortcutCombo& combo,
                                                ShortcutAction action) const;

signals:
    void overridesChanged();
    void globalShortcutUnavailableChanged();

private:
    enum class SlotRule { collide, apart, undecided };
    SlotRule digitSlotRule(const ShortcutCombo& a, const ShortcutCombo& b) const;
    bool globalRule(const ShortcutCombo& global, const ShortcutCombo& other) const;
    QStringList conflictNames(const ShortcutCombo& global) const;

    void load();
    void save() const;
    void setOverrides(QMap<ShortcutAction, ShortcutCombo> overrides);
    void setGlobalUnavailable(bool unavailable);
    // Registers `combo` through the hook; false when the hook refused it.
    bool registerGlobal(const ShortcutCombo& combo);

    QPointer<DefaultsSuite> m_defaults;
    QPointer<KeyboardLayout> m_layout;
    QMap<ShortcutAction, ShortcutCombo> m_overrides;
    bool m_globalUnavailable = false;
    int m_pauses = 0;
    // The pause let go of a registered hot key, which the last resume takes again.
    bool m_releasedByPause = false;
};

} // namespace pinora
