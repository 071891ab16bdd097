/*
 * Exercises the shortcut store against in-memory settings and an in-memory keyboard: loading, the
 * rules for a new combination, saving, and hot key registration. A test prepares the settings or
 * the keyboard, then calls store(), which builds the store on first use; dropping it and calling
 * store() again plays the part of a restart. Registration is tested by installing hooks that lead
 * to the keyboard, which can be told that a hot key is taken elsewhere. Results are checked in the
 * store, in the stored JSON and in the keyboard, because a refused change must leave them in
 * agreement.
 */
#include "ShortcutStore.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryKeyboard.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {

// Has to be in the namespace of ShortcutChangeResult for GoogleTest to find it. The kind prints as
// its position in the enum, so 0 is a conflict and 1 is saved.
void PrintTo(const ShortcutChangeResult& result, std::ostream* os)
{
    *os << "kind " << int(result.kind);
    if (result.conflictingAction)
        *os << " with " << ShortcutActions::rawValue(*result.conflictingAction).toStdString();
}

namespace {

using M = ShortcutModifier;
using A = ShortcutAction;
using R = ShortcutChangeResult;

// Evdev key codes of a US keyboard.
constexpr int keyV = 55, keyR = 27, keyS = 39, keyC = 54, keyK = 45;

class ShortcutStoreTest : public ::testing::Test {
protected:
    ShortcutStoreTest() { keyboard.setLayouts({MemoryKeyboard::usLayout()}); }

    // Built late so that a test can first put stored JSON or another layout in place. After
    // m_store.reset() the next call returns a new object, so a reference or hook from the earlier
    // one is gone.
    ShortcutStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<ShortcutStore>(&defaults, &layout);
        return *m_store;
    }

    // The hooks belong to the current store object and have to be installed again after a reset.
    // Installing them registers nothing by itself; a test calls registerCurrentGlobalShortcut or
    // makes a change.
    void installHooks()
    {
        store().registerGlobalShortcut = [this](const ShortcutCombo& combo) {
            const auto hotKey = hotKeyFor(combo);
            // False covers both a combination without a key code and a hot key the keyboard
            // refuses.
            return hotKey && keyboard.registerHotKey(*hotKey);
        };
        store().unregisterGlobalShortcut = [this] { keyboard.unregisterHotKey(); };
    }

    void storeJson(const QByteArray& json) { defaults.setData(ShortcutStore::storageKey, json); }
    // Whatever does not parse as an object reads as an empty one, so tests that ask whether
    // anything was written look at the raw value instead.
    QJsonObject storedJson() const
    {
        return QJsonDocument::fromJson(defaults.data(ShortcutStore::storageKey).value_or(""))
            .object();
    }

    // The order matters: the store points to the settings and the layout, and the layout to the
    // keyboard. Members are destroyed in reverse, so each user goes before what it uses.
    MemoryDefaultsSuite defaults;
    MemoryKeyboard keyboard;
    KeyboardLayout layout{&keyboard};
    std::unique_ptr<ShortcutStore> m_store;
};

TEST_F(ShortcutStoreTest, FreshStoreHasTheDefaultsAndWritesNothing)
{
    // Defaults used inside the window carry no key code, while the hot key below needs one to be
    // registered.
    EXPECT_EQ(store().combo(A::newImageCard),
              (ShortcutCombo{"n", std::nullopt, M::command | M::shift}));
    EXPECT_EQ(store().combo(A::cardSlots), (ShortcutCombo{"", std::nullopt, M::command}));
    // The hot key is found by what the key types, not by a fixed number.
    EXPECT_EQ(store().combo(A::menuBarPanel), (ShortcutCombo{"v", keyV, M::command | M::option}));
    EXPECT_FALSE(store().hasAnyCustomization());
    // Reading defaults must not save them; otherwise a default would become an override.
    EXPECT_FALSE(defaults.data(ShortcutStore::storageKey).has_value());
}

TEST_F(ShortcutStoreTest, LoadingIsTolerantOfUnknownMembersAndAllOrNothingOnBadOnes)
{
    storeJson(R"({"sync":{"key":"e","modifiers":1},"someday":{"key":"x","modifiers":1}})");
    EXPECT_EQ(store().combo(A::sync), (ShortcutCombo{"e", std::nullopt, M::command}));
    EXPECT_EQ(store().overrides().size(), 1);
    EXPECT_EQ(store().set(ShortcutCombo{"k", keyK, M::control}, A::newTextCard), R::saved());
    // The unknown "someday" was skipped on loading, so the next save no longer contains it.
    // QJsonObject returns its keys sorted.
    EXPECT_EQ(storedJson().keys(), (QStringList{"newTextCard", "sync"}));

    // Three ways to fail: no JSON, a member without modifiers, and an array where an object is
    // expected. In each case the store falls back to the defaults.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray(R"({"sync":{"key":"e"}})"), QByteArray("[]")}) {
        // The old store is dropped first, so that the next store() call builds one that reads the
        // bad text.
        m_store.reset();
        storeJson(bad);
        EXPECT_FALSE(store().hasAnyCustomization()) << bad.constData();
    }
}

TEST_F(ShortcutStoreTest, StoredOverridesAreTakenAsStoredExceptThoseWithoutModifier)
{
    // Ctrl+Q would be refused by set, yet a stored one stands; a stored shortcut without
    // Ctrl, Alt or Super would eat plain typing, so it is dropped and the default stands.
    storeJson(R"({"sync":{"key":"q","modifiers":1},"newTextCard":{"key":"t","modifiers":0},)"
              R"("manageFolders":{"key":"m","modifiers":2}})");
    EXPECT_EQ(store().combo(A::sync), (ShortcutCombo{"q", std::nullopt, M::command}));
    // Modifiers 0 and 2 contain none of Ctrl, Alt or Super. Here only the entry concerned is
    // dropped and "sync" stays, unlike a malformed entry, which discards the whole set.
    EXPECT_FALSE(store().isCustomized(A::newTextCard));
    EXPECT_FALSE(store().isCustomized(A::manageFolders));
    EXPECT_EQ(store().combo(A::manageFolders),
              (ShortcutCombo{"o", std::nullopt, M::command | M::shift}));
}

TEST_F(ShortcutStoreTest, SetChecksInOrder)
{
    struct Case {
        const char* what;
        ShortcutCombo combo;
        A action;
        R expected;
    };
    // The rows follow the order of the checks: form, system reservation, then conflict. Key code
    // 54 types "c" on the US map, so "é" recorded on it counts as Ctrl+C. A slot is hit by code
    // (10 for Ctrl+1) or by character ("3" without a code), while code 19 lies outside 10 to 18
    // and is free. The hot key is likewise matched by code 55 or by the letter "v" alone.
    const Case cases[] = {
        {"Shift alone", {"r", keyR, M::shift}, A::sync, R::invalid()},
        {"several characters", {"ab", std::nullopt, M::command}, A::sync, R::invalid()},
        {"global without key code",
         {"k", std::nullopt, M::command | M::option},
         A::menuBarPanel,
         R::invalid()},
        {"Ctrl+Q", {"q", std::nullopt, M::command}, A::newTextCard, R::reservedBySystem()},
        {"Super+Q", {"q", std::nullopt, M::control}, A::newTextCard, R::saved()},
        {"reserved before conflict",
         {"n", std::nullopt, M::command},
         A::newImageCard,
         R::reservedBySystem()},
        {"Alt+Tab", {"tab", 23, M::option}, A::sync, R::reservedBySystem()},
        {"Super+L", {"l", 46, M::control}, A::sync, R::reservedBySystem()},
        {"Ctrl+Alt+T", {"t", 28, M::command | M::option}, A::sync, R::reservedBySystem()},
        {"reserved by what the key types", {"é", keyC, M::command}, A::sync, R::reservedBySystem()},
        {"Ctrl+1 against the card slots",
         {"1", 10, M::command},
         A::newTextCard,
         R::conflict(A::cardSlots)},
        {"Ctrl+Alt+3 against the folder slots",
         {"3", std::nullopt, M::command | M::option},
         A::nextFolder,
         R::conflict(A::folderSlots)},
        {"Ctrl+0 is no slot", {"0", 19, M::command}, A::newTextCard, R::saved()},
        {"two digit families",
         {"", std::nullopt, M::command},
         A::folderSlots,
         R::conflict(A::cardSlots)},
        {"the hot key's key code",
         {"v", keyV, M::command | M::option},
         A::sync,
         R::conflict(A::menuBarPanel)},
        {"the hot key's letter",
         {"v", std::nullopt, M::command | M::option},
         A::sync,
         R::conflict(A::menuBarPanel)},
    };
    for (const Case& c : cases) {
        // Both the store and its saved data are cleared, so that a row that saved something cannot
        // cause a conflict in the next.
        m_store.reset();
        defaults.remove(ShortcutStore::storageKey);
        EXPECT_EQ(store().set(c.combo, c.action), c.expected) << c.what;
        // A refusal leaves no trace, neither in memory nor in the settings.
        EXPECT_EQ(store().hasAnyCustomization(), c.expected == R::saved()) << c.what;
        EXPECT_EQ(defaults.data(ShortcutStore::storageKey).has_value(), c.expected == R::saved())
            << c.what;
    }
}

TEST_F(ShortcutStoreTest, SavedOverridesPersistAndDefaultsRemoveThem)
{
    // The spy watches this store object, not the later one. It keeps its count after the object is
    // destroyed, so it can be read at the end.
    QSignalSpy changed(&store(), &ShortcutStore::overridesChanged);
    EXPECT_EQ(store().set(ShortcutCombo{"k", keyK, M::control | M::option}, A::menuBarPanel),
              R::saved());
    // 12 is the stored number for control with option. The numbers are part of the saved format,
    // so changing the flag values would alter the meaning of existing settings.
    EXPECT_EQ(storedJson().value("menuBarPanel").toObject(),
              (QJsonObject{{"key", "k"}, {"keyCode", keyK}, {"modifiers", 12}}));
    m_store.reset();
    EXPECT_EQ(store().combo(A::menuBarPanel), (ShortcutCombo{"k", keyK, M::control | M::option}));

    // Choosing the default by hand counts as no customization: the override is removed instead of
    // being stored as a copy, so the action keeps following the default.
    EXPECT_EQ(store().set(ShortcutCombo{"v", keyV, M::command | M::option}, A::menuBarPanel),
              R::saved());
    EXPECT_FALSE(store().isCustomized(A::menuBarPanel));
    EXPECT_EQ(storedJson(), QJsonObject());
    EXPECT_EQ(changed.count(), 1); // the first store object saw the first change only
}

TEST_F(ShortcutStoreTest, RestoringOneDefaultCanConflict)
{
    // The next-folder action has to move away first; while it still holds its default, the
    // following change would be refused as a conflict.
    EXPECT_EQ(store().set(ShortcutCombo{"]", 35, M::command | M::option}, A::nextFolder),
              R::saved());
    EXPECT_EQ(store().set(ShortcutCombo{"}", 35, M::command | M::shift}, A::manageFolders),
              R::saved());
    // Its default is now taken by the folder manager, so going back is checked like a new
    // combination. The refusal leaves the override in place.
    EXPECT_EQ(store().set(std::nullopt, A::nextFolder), R::conflict(A::manageFolders));
    EXPECT_TRUE(store().isCustomized(A::nextFolder));
}

TEST_F(ShortcutStoreTest, GlobalRegistration)
{
    // Before the hooks: stored and counted as available.
    EXPECT_EQ(store().set(ShortcutCombo{"k", keyK, M::control | M::option}, A::menuBarPanel),
              R::saved());
    EXPECT_FALSE(store().isGlobalShortcutUnavailable());

    installHooks();
    const HotKey taken{quint32(keyR), Qt::ControlModifier | Qt::AltModifier};
    keyboard.setTakenElsewhere({taken});
    // The combination was saved before the hooks existed, so it has to be registered explicitly
    // now. M::control and M::option arrive at the keyboard as Meta and Alt.
    store().registerCurrentGlobalShortcut();
    EXPECT_EQ(keyboard.registered(), (HotKey{quint32(keyK), Qt::AltModifier | Qt::MetaModifier}));

    // Refused: nothing changes, the earlier hot key stays.
    EXPECT_EQ(store().set(ShortcutCombo{"r", keyR, M::command | M::option}, A::menuBarPanel),
              R::registrationFailed());
    EXPECT_EQ(store().combo(A::menuBarPanel).key, "k");
    EXPECT_EQ(keyboard.registered()->keyCode, quint32(keyK));

    // Someone else takes ours meanwhile: the next registration reports it.
    keyboard.unregisterHotKey();
    // The hot key was released directly on the keyboard, so the store does not know about it until
    // it registers again.
    keyboard.setTakenElsewhere({HotKey{quint32(keyK), Qt::AltModifier | Qt::MetaModifier}});
    QSignalSpy unavailable(&store(), &ShortcutStore::globalShortcutUnavailableChanged);
    store().registerCurrentGlobalShortcut();
    EXPECT_TRUE(store().isGlobalShortcutUnavailable());
    store().registerCurrentGlobalShortcut();
    // Two failed registrations give one signal, because it reports a change of the flag, not each
    // failure.
    EXPECT_EQ(unavailable.count(), 1);

    // Paused while unavailable: the body runs, the registration is left alone.
    const int attempts = keyboard.registrationAttempts();
    bool ran = false;
    store().withGlobalShortcutPaused([&] { ran = true; });
    EXPECT_TRUE(ran);
    // There was nothing to release, so the pause must not try to register afterwards either.
    EXPECT_EQ(keyboard.registrationAttempts(), attempts);

    // Without a combination the action returns to its default, Ctrl+Alt+V with key code 55. That
    // one is free, so registration succeeds and clears the unavailable flag.
    EXPECT_EQ(store().set(std::nullopt, A::menuBarPanel), R::saved());
    EXPECT_FALSE(store().isGlobalShortcutUnavailable());
    EXPECT_EQ(keyboard.registered()->keyCode, quint32(keyV));

    // Paused while available: released inside, registered again after.
    store().withGlobalShortcutPaused([&] { EXPECT_FALSE(keyboard.registered()); });
    EXPECT_EQ(keyboard.registered()->keyCode, quint32(keyV));
}

TEST_F(ShortcutStoreTest, ResetAllKeepsWhatCollidesWithAKeptHotKey)
{
    // The sync action gives up Ctrl+R first, which lets the hot key take it on the next line.
    // These changes come before the hooks, so no registration is attempted for them.
    EXPECT_EQ(store().set(ShortcutCombo{"s", keyS, M::command | M::option}, A::sync), R::saved());
    EXPECT_EQ(store().set(ShortcutCombo{"r", keyR, M::command}, A::menuBarPanel), R::saved());
    EXPECT_EQ(store().set(ShortcutCombo{"k", keyK, M::control}, A::newTextCard), R::saved());
    installHooks();
    // This is the default hot key, so the reset cannot register it and has to keep Ctrl+R.
    keyboard.setTakenElsewhere({HotKey{quint32(keyV), Qt::ControlModifier | Qt::AltModifier}});

    EXPECT_EQ(store().resetAll(), R::registrationFailed());
    // Ctrl+R, the default of sync, would collide with the kept hot key.
    EXPECT_EQ(store().overrides().keys(), (QList<A>{A::menuBarPanel, A::sync}));
    EXPECT_EQ(storedJson().keys(), (QStringList{"menuBarPanel", "sync"}));

    // With the default hot key free, the same call goes through, and the sync action can return to
    // Ctrl+R because the hot key has left it.
    keyboard.setTakenElsewhere({});
    EXPECT_EQ(store().resetAll(), R::saved());
    EXPECT_FALSE(store().hasAnyCustomization());
    EXPECT_EQ(storedJson(), QJsonObject());
    EXPECT_EQ(keyboard.registered()->keyCode, quint32(keyV));
}

TEST_F(ShortcutStoreTest, TheDefaultHotKeyFollowsTheLayout)
{
    // A Dvorak-like layout: V is typed by another key, the usual V key types K.
    MemoryKeyboard::Layout dvorak = MemoryKeyboard::usLayout();
    // insert replaces the character of a key in the copied US map. Key 45 gets another letter so
    // that K is not typed by two keys.
    dvorak.none.insert(55, 'k');
    dvorak.none.insert(60, 'v');
    dvorak.none.insert(45, 't');
    keyboard.setLayouts({dvorak});
    EXPECT_EQ(store().combo(A::menuBarPanel).keyCode, 60);
    // Key code 60 is the default here, so this saves no override. On the US map the default has
    // code 55 instead.
    EXPECT_EQ(store().set(ShortcutCombo{"v", 60, M::command | M::option}, A::menuBarPanel),
              R::saved());
    EXPECT_FALSE(store().isCustomized(A::menuBarPanel));
    // The key that types K here is no longer the hot key's.
    EXPECT_EQ(store().set(ShortcutCombo{"k", 55, M::command | M::option}, A::sync), R::saved());
}

} // namespace
} // namespace pinora
