/*
 * Keeps the user's shortcut overrides, decides whether a new combination may be used, and drives
 * the registration of the one global hot key through callbacks. Only deviations from the defaults
 * are held and stored; combo falls back to defaultCombo for the rest. A change in set passes
 * validation, the reserved list and the conflict search, then the hot key registration, and only
 * then reaches the map, the signal and the storage. Pauses are counted, and registration respects
 * them. The constructor loads but registers nothing, so registerCurrentGlobalShortcut has to be
 * called once the callbacks are in place.
 */
#include "ShortcutStore.h"

#include "DefaultsSuite.h"
#include "Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace pinora {
namespace {

using M = ShortcutModifier;

// The desktop's own shortcuts, which a shortcut of ours would shadow: the edit and window
// commands every application answers to, window switching, the window menu, the lock
// screen, show-desktop, input-source switching, the terminal, workspace switching and the
// X server's own Ctrl+Alt+Backspace.
struct ReservedGroup {
    // Compared as an exact set: reserving Ctrl+C does not reserve Ctrl+Alt+C.
    ShortcutModifiers modifiers;
    // Written in lower case, since the texts looked up here are lower-cased first.
    QStringList keys;
};

const QList<ReservedGroup>& reservedGroups()
{
    static const QStringList editKeys{
        QStringLiteral("c"), QStringLiteral("v"), QStringLiteral("x"),   QStringLiteral("z"),
        QStringLiteral("y"), QStringLiteral("a"), QStringLiteral("q"),   QStringLiteral("w"),
        QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("o"),   QStringLiteral("p"),
        QStringLiteral("f"), QStringLiteral("t"), QStringLiteral("tab"), QStringLiteral("space"),
        QStringLiteral(","),
    };
    static const QList<ReservedGroup> groups{
        {M::command, editKeys},
        {M::command | M::shift, editKeys},
        {M::option, {QStringLiteral("tab"), QStringLiteral("space")}},
        {M::option | M::shift, {QStringLiteral("tab")}},
        {M::control,
         {QStringLiteral("l"), QStringLiteral("d"), QStringLiteral("tab"),
          QStringLiteral("space")}},
        {M::command | M::option,
         {QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("delete"),
          QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"),
          QStringLiteral("down")}},
    };
    return groups;
}

// The whole-number value 1 to 9 of a one-character key, or none.
bool isSlotDigit(const QString& key)
{
    if (key.size() != 1)
        return false;
    // digitValue gives -1 for a character that is no digit, so letters fail the lower bound, and
    // "0" fails it as well because the slots start at 1.
    const int value = key.at(0).digitValue();
    return value >= 1 && value <= 9;
}

} // namespace

ShortcutStore::ShortcutStore(DefaultsSuite* defaults, KeyboardLayout* layout, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_layout(layout)
{
    load();
}

ShortcutCombo ShortcutStore::defaultCombo(ShortcutAction action) const
{
    // Apart from the global action, the defaults carry no key code and are matched by text. An
    // empty key marks a digit row, so card slots are Ctrl with a digit and folder slots Ctrl+Alt
    // with a digit.
    switch (action) {
    case ShortcutAction::cardSlots:
        return {QString(), std::nullopt, M::command};
    case ShortcutAction::newTextCard:
        return {QStringLiteral("n"), std::nullopt, M::command};
    case ShortcutAction::newImageCard:
        return {QStringLiteral("n"), std::nullopt, M::command | M::shift};
    case ShortcutAction::pasteClipboard:
        return {QStringLiteral("v"), std::nullopt, M::command | M::shift};
    case ShortcutAction::folderSlots:
        return {QString(), std::nullopt, M::command | M::option};
    case ShortcutAction::nextFolder:
        return {QStringLiteral("}"), std::nullopt, M::command | M::shift};
    case ShortcutAction::previousFolder:
        return {QStringLiteral("{"), std::nullopt, M::command | M::shift};
    case ShortcutAction::manageFolders:
        return {QStringLiteral("o"), std::nullopt, M::command | M::shift};
    case ShortcutAction::menuBarPanel: {
        // Ctrl+Alt with the key that types V in the layout of the moment.
        std::optional<int> keyCode;
        // The code is looked up on each call, so this default can move to another key after a
        // layout switch. Without a layout, or when no key types "v", it has no code, and
        // matchesDefault then holds for no combination.
        if (m_layout) {
            if (const auto code = m_layout->keyCode(QStringLiteral("v")))
                keyCode = int(*code);
        }
        return {QStringLiteral("v"), keyCode, M::command | M::option};
    }
    case ShortcutAction::sync:
        return {QStringLiteral("r"), std::nullopt, M::command};
    }
    return {};
}

bool ShortcutStore::matchesDefault(const ShortcutCombo& combo, ShortcutAction action) const
{
    const ShortcutCombo standard = defaultCombo(action);
    // The global shortcut is compared by key code and not by text, because the hot key is grabbed
    // by code. If the default sits on code 55, a recording on code 55 equals it whatever text was
    // recorded, and a missing code on either side means no match.
    if (ShortcutActions::isGlobal(action))
        return combo.modifiers == standard.modifiers && combo.keyCode && standard.keyCode &&
               *combo.keyCode == *standard.keyCode;
    return combo.modifiers == standard.modifiers && combo.key == standard.key;
}

bool ShortcutStore::isReservedBySystem(const ShortcutCombo& combo) const
{
    // Both the recorded text and what the key types now are tested. A Ctrl shortcut recorded as a
    // Cyrillic letter is therefore reserved when the same key also types "c" in one of the layouts
    // in force.
    QStringList candidates{combo.key.toLower()};
    if (combo.keyCode && m_layout)
        candidates += m_layout->characters(*combo.keyCode);
    for (const ReservedGroup& group : reservedGroups()) {
        if (combo.modifiers != group.modifiers)
            continue;
        for (const QString& candidate : candidates) {
            if (group.keys.contains(candidate))
                return true;
        }
    }
    return false;
}

// Settles the pairs in which a digit row takes part, and pairs whose modifiers differ. Two keyed
// combinations with equal modifiers come back undecided, and the caller has to compare the keys
// itself.
ShortcutStore::SlotRule ShortcutStore::digitSlotRule(const ShortcutCombo& a,
                                                     const ShortcutCombo& b) const
{
    if (a.modifiers.toInt() != b.modifiers.toInt())
        return SlotRule::apart;
    if (!a.key.isEmpty() && !b.key.isEmpty())
        return SlotRule::undecided;
    if (a.key.isEmpty() && b.key.isEmpty())
        return SlotRule::collide;
    // Exactly one side is a digit row from here on. Ctrl with a digit against Ctrl+5 collides by
    // text, while Ctrl with a digit against Ctrl+R is apart unless that key is one of the digit
    // keys.
    const ShortcutCombo& keyed = a.key.isEmpty() ? b : a;
    if (isSlotDigit(keyed.key))
        return SlotRule::collide;
    // Catches a key of the digit row that was recorded with another text. The sign is tested first
    // because the cast to unsigned would change a negative code.
    if (keyed.keyCode && m_layout && keyed.keyCode >= 0 &&
        m_layout->digitKeyCodes().contains(quint32(*keyed.keyCode)))
        return SlotRule::collide;
    return SlotRule::apart;
}

// Lists the texts under which the global hot key can clash with a shortcut matched by text. With a
// code, these are the texts its key types now. The recorded text is added for a custom
// combination, or when the layout gives nothing; for the default the layout's answer is enough.
QStringList ShortcutStore::conflictNames(const ShortcutCombo& global) const
{
    if (!global.keyCode)
        return {global.key.toLower()};
    QStringList names = m_layout ? m_layout->characters(*global.keyCode) : QStringList();
    if (names.isEmpty() || !matchesDefault(global, ShortcutAction::menuBarPanel))
        names.append(global.key.toLower());
    return names;
}

bool ShortcutStore::globalRule(const ShortcutCombo& global, const ShortcutCombo& other) const
{
    const SlotRule slotRule = digitSlotRule(global, other);
    if (slotRule != SlotRule::undecided)
        return slotRule == SlotRule::collide;
    // Reaching this point means that both have a key and equal modifiers, so only the keys are
    // left to compare.
    if (global.keyCode) {
        if (other.keyCode && *other.keyCode == *global.keyCode)
            return true;
        // A named key stored without a code is resolved to its present key first, so "left"
        // clashes with a global shortcut recorded on that physical key.
        if (!other.keyCode && NamedKeys::isNamed(other.key) && m_layout) {
            const auto named = m_layout->namedKeyCode(other.key);
            if (named && qint64(*named) == qint64(*global.keyCode))
                return true;
        }
    }
    // Differing codes do not settle it: the other shortcut still clashes when its text is among
    // those the global key types.
    return conflictNames(global).contains(other.key.toLower());
}

bool ShortcutStore::conflicts(const ShortcutCombo& newCombo, ShortcutAction action,
                              const ShortcutCombo& other, ShortcutAction otherAction) const
{
    if (action == otherAction)
        return false;
    // globalRule is not symmetric, so the global combination has to be its first argument
    // whichever side it came from.
    if (ShortcutActions::isGlobal(action))
        return globalRule(newCombo, other);
    if (ShortcutActions::isGlobal(otherAction))
        return globalRule(other, newCombo);
    const SlotRule slotRule = digitSlotRule(other, newCombo);
    if (slotRule != SlotRule::undecided)
        return slotRule == SlotRule::collide;
    // Between two ordinary shortcuts the text alone decides, and the key codes are ignored.
    return other.key == newCombo.key;
}

std::optional<ShortcutAction> ShortcutStore::firstConflict(const ShortcutCombo& combo,
                                                           ShortcutAction action) const
{
    // Walks the actions in their listed order and reports the first clash, even when there are
    // several. The other side is the combination in force, override or default, so a default
    // nobody changed can block a new shortcut too.
    for (const ShortcutAction other : allShortcutActions()) {
        if (other != action && conflicts(combo, action, this->combo(other), other))
            return other;
    }
    return std::nullopt;
}

ShortcutCombo ShortcutStore::combo(ShortcutAction action) const
{
    const auto it = m_overrides.constFind(action);
    return it != m_overrides.cend() ? *it : defaultCombo(action);
}

bool ShortcutStore::isCustomized(ShortcutAction action) const
{
    return m_overrides.contains(action);
}

bool ShortcutStore::hasAnyCustomization() const
{
    return !m_overrides.isEmpty();
}

ShortcutChangeResult ShortcutStore::set(const std::optional<ShortcutCombo>& requested,
                                        ShortcutAction action)
{
    const ShortcutCombo combo = requested ? *requested : defaultCombo(action);
    // A reset to the default skips these checks but not the conflict search below, because another
    // action may have taken the default combination in the meantime.
    if (requested) {
        if (!ShortcutModifierSet::hasShortcutModifier(combo.modifiers))
            return ShortcutChangeResult::invalid();
        // An empty key passes here, as digit rows need it. A longer text must be one of the key
        // names, so "left" is accepted and "ab" is not.
        if (combo.key.size() > 1 && !NamedKeys::isNamed(combo.key))
            return ShortcutChangeResult::invalid();
        if (ShortcutActions::isGlobal(action) && !combo.keyCode)
            return ShortcutChangeResult::invalid();
        // An action may always have its own default back, even a reserved one: Ctrl+N is on the
        // list and is also the default of newTextCard, but is refused for sync.
        if (isReservedBySystem(combo) && !matchesDefault(combo, action))
            return ShortcutChangeResult::reservedBySystem();
    }
    if (const auto other = firstConflict(combo, action))
        return ShortcutChangeResult::conflict(*other);
    // Registration comes before any change to the map, so a refused hot key leaves the overrides
    // and the stored data as they were.
    if (ShortcutActions::isGlobal(action)) {
        if (!registerGlobal(combo))
            return ShortcutChangeResult::registrationFailed();
        setGlobalUnavailable(false);
    }
    // A default is represented by the absence of an entry. Storing a copy would make isCustomized
    // true and would fix the global key to its present code.
    if (matchesDefault(combo, action))
        m_overrides.remove(action);
    else
        m_overrides.insert(action, combo);
    emit overridesChanged();
    save();
    return ShortcutChangeResult::saved();
}

ShortcutChangeResult ShortcutStore::resetAll()
{
    QMap<ShortcutAction, ShortcutCombo> kept;
    ShortcutChangeResult result = ShortcutChangeResult::saved();
    // The global shortcut is handled first, because its registration can fail and its override
    // then has to stay. The other overrides can be dropped only if their defaults do not clash
    // with it.
    const auto global = m_overrides.constFind(ShortcutAction::menuBarPanel);
    if (global != m_overrides.cend()) {
        if (!registerGlobal(defaultCombo(ShortcutAction::menuBarPanel))) {
            kept.insert(ShortcutAction::menuBarPanel, *global);
            result = ShortcutChangeResult::registrationFailed();
        } else {
            setGlobalUnavailable(false);
        }
    }
    // Keep whatever would collide with a combination that has to stay.
    bool grew = !kept.isEmpty();
    // Each kept override can block a further default, so the passes repeat until one adds nothing.
    // Say the global shortcut stays on Ctrl+R and sync was moved to Ctrl+Shift+}. Sync must keep
    // that, as its default is Ctrl+R, and then nextFolder cannot return to its default
    // Ctrl+Shift+}. As nextFolder comes before sync in the list, only the second pass finds this.
    // The loop ends because the kept set only grows and is bounded by the overrides.
    while (grew) {
        grew = false;
        for (const ShortcutAction action : allShortcutActions()) {
            if (!m_overrides.contains(action) || kept.contains(action))
                continue;
            const ShortcutCombo standard = defaultCombo(action);
            for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
                if (conflicts(standard, action, it.value(), it.key())) {
                    kept.insert(action, m_overrides.value(action));
                    grew = true;
                    break;
                }
            }
        }
    }
    setOverrides(std::move(kept));
    save();
    return result;
}

void ShortcutStore::registerCurrentGlobalShortcut()
{
    if (!registerGlobalShortcut)
        return;
    // A refusal is recorded in the flag and the chosen combination stays, so a later call can try
    // the same one again.
    setGlobalUnavailable(!registerGlobalShortcut(combo(ShortcutAction::menuBarPanel)));
}

void ShortcutStore::withGlobalShortcutPaused(const std::function<void()>& body)
{
    pauseGlobalShortcut();
    body();
    resumeGlobalShortcut();
}

void ShortcutStore::pauseGlobalShortcut()
{
    // Only the outermost pause releases the hot key; nested ones just raise the count.
    if (m_pauses++ > 0)
        return;
    // An unavailable hot key holds nothing to let go of.
    m_releasedByPause = !m_globalUnavailable && registerGlobalShortcut && unregisterGlobalShortcut;
    if (m_releasedByPause)
        unregisterGlobalShortcut();
}

void ShortcutStore::resumeGlobalShortcut()
{
    // A resume without a pause is ignored, so the count stays at zero or above. After two pauses
    // the first resume lowers it to 1 and returns, and the second reaches 0 and goes on.
    if (m_pauses == 0 || --m_pauses > 0)
        return;
    // The flag is cleared as it is read, so one release leads to one registration. That
    // registration uses the combination in force now, which may have been changed during the
    // pause.
    if (std::exchange(m_releasedByPause, false))
        registerCurrentGlobalShortcut();
}

bool ShortcutStore::registerGlobal(const ShortcutCombo& combo)
{
    // Without a callback there is nothing to refuse the combination, so the change counts as
    // accepted and can be stored.
    if (!registerGlobalShortcut)
        return true;
    if (!registerGlobalShortcut(combo))
        return false;
    // During a pause the registration serves to find out whether the combination can be had. It is
    // released again at once, and the flag makes the last resume register it, even if the pause
    // itself had released nothing.
    if (m_pauses > 0 && unregisterGlobalShortcut) {
        unregisterGlobalShortcut();
        m_releasedByPause = true;
    }
    return true;
}

void ShortcutStore::load()
{
    if (!m_defaults)
        return;
    const auto data = m_defaults->data(storageKey);
    if (!data)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    QMap<ShortcutAction, ShortcutCombo> overrides;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto combo = ShortcutCombo::fromJson(it.value());
        // One unreadable combination discards the whole stored set, as the member is assigned only
        // at the end. An unknown action name merely skips its entry, and the next save no longer
        // writes it.
        if (!combo)
            return;
        const auto action = ShortcutActions::fromRawValue(it.key());
        if (!action)
            continue;
        // Without Ctrl, Alt or Super it would swallow plain typing; the default stands.
        if (!ShortcutModifierSet::hasShortcutModifier(combo->modifiers)) {
            qCInfo(log::menubar) << "dropped a stored shortcut without modifier for" << it.key();
            continue;
        }
        overrides.insert(*action, *combo);
    }
    m_overrides = std::move(overrides);
}

void ShortcutStore::save() const
{
    // Without a defaults suite the changes last only as long as this object.
    if (!m_defaults)
        return;
    QJsonObject object;
    // Only overrides are written, so a store without any is saved as an empty object, which loads
    // back as all defaults.
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        object.insert(ShortcutActions::rawValue(it.key()), it.value().toJson());
    // A failed write is only logged: the overrides stay in force in memory, and callers still
    // report the change as saved.
    if (!m_defaults->setData(storageKey, QJsonDocument(object).toJson(QJsonDocument::Compact)))
        qCWarning(log::menubar) << "could not keep the shortcuts";
}

void ShortcutStore::setOverrides(QMap<ShortcutAction, ShortcutCombo> overrides)
{
    // An unchanged map emits nothing, so a reset without overrides does not make listeners
    // refresh.
    if (overrides == m_overrides)
        return;
    m_overrides = std::move(overrides);
    emit overridesChanged();
}

void ShortcutStore::setGlobalUnavailable(bool unavailable)
{
    if (unavailable == m_globalUnavailable)
        return;
    m_globalUnavailable = unavailable;
    emit globalShortcutUnavailableChanged();
}

} // namespace pinora
