/*
 * Presses keys at the shortcut settings pane and checks what becomes of the store, the row's hint
 * and the registered hot key. ShortcutsPane wires the store to an in-memory keyboard through two
 * callbacks, so a test makes a registration fail by listing a combination as taken elsewhere
 * beforehand. A press reaches a recorder directly, through the tab, or as a Qt event sent to the
 * window, and counts once a row is recording. GrabbedKeys adds the choice between hot key and
 * window, since the hot key is given up while a row records and taken back afterwards.
 */
#include "KeyboardLayout.h"
#include "L10n.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryKeyboard.h"
#include "ShortcutGroup.h"
#include "ShortcutRecorder.h"
#include "ShortcutStore.h"
#include "ShortcutsTab.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

using A = ShortcutAction;
using M = ShortcutModifier;
using Problem = ShortcutRecorderHint::Problem;

// X11 key codes of a US keyboard.
constexpr quint32 keyEscape = 9, key1 = 10, key3 = 12, keyQ = 24, keyW = 25, keyE = 26,
                  keyA = 38, keyK = 45, keyV = 55, keyBackspace = 22;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto shift = Qt::ShiftModifier;

// Expected texts go through the same lookup as the pane's, so the comparisons hold in whichever
// language the tests run.
QString text(const char* key)
{
    return l10n::text(QString::fromLatin1(key));
}

// A store over a US keyboard whose hot key registration the keyboard answers, and the pane
// over it in a window of its own.
class ShortcutsPane : public ::testing::Test {
protected:
    ShortcutsPane()
    {
        keyboard.setLayouts({MemoryKeyboard::usLayout()});
        // A combination that has no hot key reports failure just as a refusal by the keyboard
        // does, and the check keeps the empty optional from being dereferenced.
        store.registerGlobalShortcut = [this](const ShortcutCombo& combo) {
            const auto hotKey = hotKeyFor(combo);
            return hotKey && keyboard.registerHotKey(*hotKey);
        };
        store.unregisterGlobalShortcut = [this] { keyboard.unregisterHotKey(); };
        // Without this call no row would start recording, and events sent to the window would not
        // reach the pane.
        tab.attachWindow(&window);
    }

    ShortcutRecorder& row(A action) { return *tab.recorder(action); }

    // Starts from an idle row, because toggling a recording one would stop it. The check is an
    // EXPECT since a gtest ASSERT needs a function returning void, and this one returns the row
    // for chaining.
    ShortcutRecorder& recording(A action)
    {
        row(action).toggleRecording();
        EXPECT_TRUE(row(action).isRecording());
        return row(action);
    }

    // The order of these fields matters. Each is built from ones above it: the layout from the
    // keyboard, the store from defaults and layout, the tab from the store. They go in reverse, so
    // the tab can still hand the hot key back through the store's callbacks to a living keyboard.
    MemoryDefaultsSuite defaults;
    MemoryKeyboard keyboard;
    KeyboardLayout layout{&keyboard};
    ShortcutStore store{&defaults, &layout};
    QWindow window;
    ShortcutsTab tab{store};
};

TEST(ShortcutGroupsTest, TenActionsInThreeGroupsInTheirOrder)
{
    // Nested lists compare by position, so moving an action to another group, or swapping two
    // within one, fails as well as a missing action: 4 + 4 + 2 = 10.
    const QList<QList<A>> expected = {
        {A::cardSlots, A::newTextCard, A::newImageCard, A::pasteClipboard},
        {A::folderSlots, A::nextFolder, A::previousFolder, A::manageFolders},
        {A::menuBarPanel, A::sync}};
    QList<QList<A>> actual;
    for (ShortcutGroup group : ShortcutGroups::all())
        actual.append(ShortcutGroups::actions(group));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(ShortcutGroups::titleKey(ShortcutGroup::folders),
              QStringLiteral("shortcuts.group.folders"));
}

TEST_F(ShortcutsPane, OnlyTheSlotAndPanelRowsHaveADetailLine)
{
    const QVariantList groups = tab.groups();
    ASSERT_EQ(groups.size(), 3);
    QStringList withDetail;
    // Counting the rows keeps the test from passing on nothing: a "recorders" value that does not
    // convert to a list of objects yields an empty list, and the inner loop would then check no
    // row at all.
    int rows = 0;
    for (const QVariant& group : groups) {
        for (QObject* object : group.toMap().value(QStringLiteral("recorders")).value<QList<QObject*>>()) {
            auto* recorder = qobject_cast<ShortcutRecorder*>(object);
            ASSERT_NE(recorder, nullptr);
            ++rows;
            if (!recorder->detail().isEmpty())
                withDetail << recorder->actionName();
        }
    }
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(withDetail, (QStringList{"cardSlots", "folderSlots", "menuBarPanel"}));
}

// One press and its outcome. In each row of the table exactly one of hint and stored is set, as a
// press is either refused with a hint or saved.
struct RecordCase {
    const char* name;
    A action;
    quint32 keyCode;
    Qt::KeyboardModifiers modifiers;
    // The hint shown afterwards; none when the combination was saved.
    std::optional<ShortcutRecorderHint> hint;
    // What the action's combination is afterwards, when saved.
    std::optional<ShortcutCombo> stored;
};

// The last value marks a hint that arose from a recorded press. Such a hint vanishes when
// recording ends, while one from a refused reset carries false and stays visible on the idle row.
ShortcutRecorderHint fromRecording(Problem problem, std::optional<A> other = std::nullopt)
{
    return {problem, other, true};
}

class RecorderResults : public ShortcutsPane, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecorderResults, SavesOrKeepsRecordingWithItsHint)
{
    const RecordCase& c = GetParam();
    // Another program holds Ctrl+Alt+K.
    keyboard.setTakenElsewhere({*hotKeyFor(ShortcutCombo{"k", int(keyK), M::command | M::option})});
    // Copied before the press, as the value a refused press must leave in place.
    const ShortcutCombo before = store.combo(c.action);
    ShortcutRecorder& recorder = recording(c.action);

    recorder.handleKeyPress(c.keyCode, c.modifiers);

    EXPECT_EQ(recorder.hint(), c.hint);
    // A refusal does not end recording, so the user can try another combination at once. Plain K
    // on the sync row, for example, leaves a rejected hint and a row still listening, while Ctrl+E
    // saves and goes idle.
    EXPECT_EQ(recorder.isRecording(), c.hint.has_value());
    EXPECT_EQ(store.combo(c.action), c.stored.value_or(before));
    if (c.hint)
        EXPECT_EQ(recorder.hintLine(), recorder.hintMessage(*c.hint));
    else
        EXPECT_TRUE(recorder.hintLine().isEmpty());
}

// Qt's Control is stored as command, Alt as option and Meta as control. Conflict uses Ctrl+Alt+V,
// the panel's default. HotKeyTakenElsewhere uses the panel's row, because its combination is the
// one registered with the keyboard. A digit row stores modifiers without a key: Alt+Meta+3 becomes
// an empty key, no key code and option plus control, as the digit itself picks the slot. The last
// argument turns each name into a test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RecorderResults,
    ::testing::Values(
        RecordCase{"Saved", A::sync, keyE, ctrl, std::nullopt,
                   ShortcutCombo{"e", int(keyE), M::command}},
        RecordCase{"NoModifier", A::sync, keyK, {}, fromRecording(Problem::rejected), {}},
        RecordCase{"ShiftAloneIsNoModifier", A::sync, keyK, shift, fromRecording(Problem::rejected), {}},
        RecordCase{"BackspaceClearsNothing", A::sync, keyBackspace, {}, fromRecording(Problem::rejected), {}},
        RecordCase{"ShiftEscapeIsNoCancel", A::sync, keyEscape, shift, fromRecording(Problem::rejected), {}},
        RecordCase{"CtrlEscapeIsAKey", A::sync, keyEscape, ctrl, std::nullopt,
                   ShortcutCombo{"escape", int(keyEscape), M::command}},
        RecordCase{"CtrlWIsReserved", A::sync, keyW, ctrl, fromRecording(Problem::reserved), {}},
        RecordCase{"CtrlQIsReserved", A::newTextCard, keyQ, ctrl, fromRecording(Problem::reserved), {}},
        RecordCase{"Conflict", A::newTextCard, keyV, ctrl | alt,
                   fromRecording(Problem::conflict, A::menuBarPanel), {}},
        RecordCase{"HotKeyTakenElsewhere", A::menuBarPanel, keyK, ctrl | alt,
                   fromRecording(Problem::registrationFailed), {}},
        RecordCase{"LetterInADigitRow", A::cardSlots, keyA, ctrl, fromRecording(Problem::rejected), {}},
        RecordCase{"DigitInADigitRow", A::cardSlots, key3, alt | Qt::MetaModifier, std::nullopt,
                   ShortcutCombo{"", std::nullopt, M::option | M::control}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortcutsPane, HintTextsNameTheProblemForTheRow)
{
    // The message is worked out from the hint passed in, so no row has to record here. The row
    // matters too: the same rejected problem reads differently on a digit row, and a conflict puts
    // the other action's title into the text.
    ShortcutRecorder& sync = row(A::sync);
    ShortcutRecorder& digitRow = row(A::cardSlots);
    EXPECT_EQ(sync.hintMessage(fromRecording(Problem::rejected)), text("shortcuts.rejected"));
    EXPECT_EQ(digitRow.hintMessage(fromRecording(Problem::rejected)), text("shortcuts.rejected.digits"));
    EXPECT_EQ(sync.hintMessage(fromRecording(Problem::conflict, A::menuBarPanel)),
              l10n::tr(QStringLiteral("shortcuts.conflict %@"), text("shortcuts.action.menuBarPanel")));
    EXPECT_EQ(sync.hintMessage(fromRecording(Problem::registrationFailed)),
              text("shortcuts.registrationFailed"));
}

TEST_F(ShortcutsPane, EscapeAloneCancelsAndHidesTheHintFromRecording)
{
    ShortcutRecorder& recorder = recording(A::sync);
    // K without a modifier is refused, which leaves a hint for the Escape below to clear. Without
    // it the final check on the hint line would prove nothing.
    recorder.handleKeyPress(keyK, {});
    ASSERT_FALSE(recorder.hintLine().isEmpty());
    recorder.handleKeyPress(keyEscape, {});
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(tab.recordingAction(), std::nullopt);
    EXPECT_TRUE(recorder.hintLine().isEmpty());
    EXPECT_FALSE(store.hasAnyCustomization());
}

TEST_F(ShortcutsPane, ASecondRowStopsTheFirst)
{
    ShortcutRecorder& first = recording(A::sync);
    // Leaves a hint on the first row, so the switch has to clear that as well as stop the
    // recording.
    first.handleKeyPress(keyK, {});
    ShortcutRecorder& second = recording(A::newTextCard);
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(first.hintLine().isEmpty());
    // Only the recording row hears the keys.
    tab.handleKeyPress(keyE, ctrl);
    // The press went to the tab, which had to choose the row. Ctrl+E lands on newTextCard, and
    // sync keeps its default key "r".
    EXPECT_EQ(store.combo(A::newTextCard), (ShortcutCombo{"e", int(keyE), M::command}));
    EXPECT_EQ(store.combo(A::sync).key, QStringLiteral("r"));
    EXPECT_FALSE(second.isRecording());
}

TEST_F(ShortcutsPane, NoWindowMeansNoRecording)
{
    // Shares the store but has had no window attached, so it has nowhere to receive keys from and
    // the toggle must leave the row idle.
    ShortcutsTab alone(store);
    alone.recorder(A::sync)->toggleRecording();
    EXPECT_FALSE(alone.recorder(A::sync)->isRecording());
}

TEST_F(ShortcutsPane, RecordingTheDefaultRemovesTheOverride)
{
    ASSERT_EQ(store.set(ShortcutCombo{"e", int(keyE), M::command}, A::sync).kind,
              ShortcutChangeResult::Kind::saved);
    ASSERT_TRUE(row(A::sync).hasOverride());
    // Ctrl+R is the default of sync. Saving it drops the stored override instead of keeping one
    // equal to the default, and as this was the sole override, there is nothing left to reset.
    recording(A::sync).handleKeyPress(27 /* r */, ctrl);
    EXPECT_FALSE(row(A::sync).hasOverride());
    EXPECT_FALSE(tab.canResetAll());
}

TEST_F(ShortcutsPane, ARefusedResetStaysShownWhileIdle)
{
    // The user's hot key is in force; its default is held by another program.
    ASSERT_EQ(store.set(ShortcutCombo{"k", int(keyK), M::command | M::option}, A::menuBarPanel).kind,
              ShortcutChangeResult::Kind::saved);
    keyboard.setTakenElsewhere({*hotKeyFor(store.defaultCombo(A::menuBarPanel))});
    ShortcutRecorder& panel = row(A::menuBarPanel);
    // Going back needs the default registered, which is refused, so Ctrl+Alt+K must stay both
    // stored and shown. The false in the hint below keeps the message visible although no row is
    // recording.
    panel.restoreDefault();
    EXPECT_EQ(panel.hint(), (ShortcutRecorderHint{Problem::registrationFailed, std::nullopt, false}));
    EXPECT_EQ(panel.hintLine(), text("shortcuts.registrationFailed"));
    EXPECT_EQ(store.combo(A::menuBarPanel).key, QStringLiteral("k"));
}

TEST_F(ShortcutsPane, TheUnavailableNoteFollowsTheRegistration)
{
    // Has to come before the registration, which would otherwise succeed and leave no note to
    // show.
    keyboard.setTakenElsewhere({*hotKeyFor(store.defaultCombo(A::menuBarPanel))});
    store.registerCurrentGlobalShortcut();
    ASSERT_TRUE(store.isGlobalShortcutUnavailable());
    ShortcutRecorder& panel = row(A::menuBarPanel);
    EXPECT_EQ(panel.hintLine(), text("shortcuts.unavailable"));
    // Recording hides the note though the hot key is still unavailable, leaving the line free for
    // hints about the presses.
    panel.toggleRecording();
    EXPECT_TRUE(panel.hintLine().isEmpty());

    // The line is empty both before and after the next press, so its text cannot show that
    // listeners were told; the spy can. It is attached after the toggle to leave out the change
    // made by that, and asks for at least one signal, not an exact number.
    QSignalSpy lines(&panel, &ShortcutRecorder::hintLineChanged);
    panel.handleKeyPress(keyK, ctrl | alt);
    EXPECT_FALSE(store.isGlobalShortcutUnavailable());
    EXPECT_FALSE(panel.isRecording());
    EXPECT_TRUE(panel.hintLine().isEmpty());
    EXPECT_GE(lines.count(), 1);
    EXPECT_EQ(keyboard.registered(), hotKeyFor(store.combo(A::menuBarPanel)));
}

TEST_F(ShortcutsPane, ResetAllIsAskedFirstAndOnlyWithOverrides)
{
    EXPECT_FALSE(tab.canResetAll());
    // With no overrides the request is ignored, so the question never comes up for a reset that
    // would do nothing.
    tab.requestResetAll();
    EXPECT_FALSE(tab.confirmingReset());

    // Attached while the value is still false, so the count of 1 is the single step to true made
    // by saving Ctrl+E.
    QSignalSpy enabled(&tab, &ShortcutsTab::canResetAllChanged);
    recording(A::sync).handleKeyPress(keyE, ctrl);
    EXPECT_TRUE(tab.canResetAll());
    EXPECT_EQ(enabled.count(), 1);

    tab.requestResetAll();
    EXPECT_TRUE(tab.confirmingReset());
    // Cancelling changes nothing.
    tab.setConfirmingReset(false);
    EXPECT_TRUE(store.hasAnyCustomization());

    tab.requestResetAll();
    // Carries out the reset and closes the question itself. The panel's combination was never
    // changed here, so no hot key had to be kept.
    tab.resetAll();
    EXPECT_FALSE(tab.confirmingReset());
    EXPECT_FALSE(store.hasAnyCustomization());
    EXPECT_FALSE(tab.canResetAll());
    EXPECT_FALSE(tab.resetKeptGlobal());
}

TEST_F(ShortcutsPane, ResetAllKeepsTheHotKeyWhoseDefaultIsTakenUntilItChanges)
{
    store.set(ShortcutCombo{"k", int(keyK), M::command | M::option}, A::menuBarPanel);
    store.set(ShortcutCombo{"e", int(keyE), M::command}, A::sync);
    // Set after both overrides exist, so the reset meets one default it can restore and one it
    // cannot.
    keyboard.setTakenElsewhere({*hotKeyFor(store.defaultCombo(A::menuBarPanel))});

    tab.requestResetAll();
    tab.resetAll();
    EXPECT_TRUE(tab.resetKeptGlobal());
    // Still true because the panel's override survived: the reset is done row by row, and one
    // refusal does not hold back sync, which returns to "r".
    EXPECT_TRUE(tab.canResetAll());
    EXPECT_EQ(store.combo(A::sync).key, QStringLiteral("r"));
    EXPECT_TRUE(tab.resetKeptGlobalText().contains(text("shortcuts.action.menuBarPanel")));

    // Ctrl+Alt+E is free, so the panel gets a new combination and the notice about the kept one no
    // longer applies.
    recording(A::menuBarPanel).handleKeyPress(keyE, ctrl | alt);
    EXPECT_FALSE(tab.resetKeptGlobal());
}

TEST_F(ShortcutsPane, TheWindowsKeysAreRecordedNotObeyed)
{
    recording(A::sync);
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_W, ctrl, keyW, 0, 0, QStringLiteral("w"));
    // Qt events start out accepted. Clearing the flag first means that an accepted event
    // afterwards can be put down to the pane.
    override.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &override));
    // Taken, so no shortcut of the window acts on it.
    EXPECT_TRUE(override.isAccepted());
    EXPECT_TRUE(row(A::sync).isRecording());

    // A lone modifier waits for the key.
    QKeyEvent modifier(QEvent::KeyPress, Qt::Key_Control, ctrl, 37, 0, 0);
    QCoreApplication::sendEvent(&window, &modifier);
    // Also shows that the override event was merely claimed, not recorded: Ctrl+W would have left
    // a reserved hint by now.
    EXPECT_FALSE(row(A::sync).hint());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, ctrl, keyW, 0, 0, QStringLiteral("w"));
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(row(A::sync).hint(), fromRecording(Problem::reserved));

    // No new toggle is needed, as the refused Ctrl+W left the row recording.
    QKeyEvent save(QEvent::KeyPress, Qt::Key_E, ctrl, keyE, 0, 0, QStringLiteral("e"));
    QCoreApplication::sendEvent(&window, &save);
    EXPECT_EQ(store.combo(A::sync).key, QStringLiteral("e"));

    // Idle again: the window's keys are its own.
    QKeyEvent later(QEvent::ShortcutOverride, Qt::Key_W, ctrl, keyW, 0, 0, QStringLiteral("w"));
    later.ignore();
    QCoreApplication::sendEvent(&window, &later);
    EXPECT_FALSE(later.isAccepted());
}

TEST_F(ShortcutsPane, KeysOfOtherWindowsPassWhileRecording)
{
    recording(A::sync);
    QWindow other;
    // Ctrl+E would be saved if it reached the row, so an untouched store shows that the pane
    // listens to its attached window and not to the whole application.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, ctrl, keyE, 0, 0, QStringLiteral("e"));
    QCoreApplication::sendEvent(&other, &press);
    EXPECT_TRUE(row(A::sync).isRecording());
    EXPECT_FALSE(store.hasAnyCustomization());
}

TEST_F(ShortcutsPane, LosingTheKeyboardEndsRecordingWithoutStoring)
{
    window.show();
    window.requestActivate();
    // Activation is asynchronous. Recording must begin once the window really has the keyboard, or
    // there would be no loss of it to react to.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isActive(); }));
    recording(A::sync);
    QWindow other;
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !row(A::sync).isRecording(); }));
    EXPECT_EQ(tab.recordingAction(), std::nullopt);
    EXPECT_FALSE(store.hasAnyCustomization());
}

// Which way the X server sends a press: to Pinora's hot key while that combination is
// grabbed, else to the settings window, which has the keyboard.
class GrabbedKeys : public ShortcutsPane {
protected:
    // The base constructor has already set the store's callbacks, so registering here reaches the
    // in-memory keyboard and each test starts with the panel's default grabbed.
    GrabbedKeys() { store.registerCurrentGlobalShortcut(); }

    void press(quint32 keyCode, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        const HotKey pressed{keyCode, modifiers};
        // While a row records nothing is registered, and an empty optional equals no hot key. The
        // same Ctrl+Alt+V therefore goes to the keyboard when idle and to the window during
        // recording.
        if (keyboard.registered() == pressed) {
            keyboard.press(pressed);
            return;
        }
        QKeyEvent event(QEvent::KeyPress, key, modifiers, keyCode, 0, 0, text);
        QCoreApplication::sendEvent(&window, &event);
    }
    void pressCtrlAltV() { press(keyV, Qt::Key_V, ctrl | alt, QStringLiteral("v")); }

    // Counts the presses that reached the hot key, which stand for the panel opening.
    QSignalSpy panelOpened{&keyboard, &KeyboardPlatform::hotKeyPressed};
};

TEST_F(GrabbedKeys, TheHotKeyPressedWhileARowRecordsIsTheRowsConflictNotThePanel)
{
    const std::optional<HotKey> panelKey = hotKeyFor(store.combo(A::menuBarPanel));
    ASSERT_TRUE(panelKey);
    // Makes sure the grab is in force beforehand; otherwise the press below would go to the window
    // for the wrong reason.
    ASSERT_EQ(keyboard.registered(), panelKey);

    recording(A::newTextCard);
    pressCtrlAltV();
    EXPECT_EQ(panelOpened.count(), 0) << "the panel opened";
    EXPECT_TRUE(row(A::newTextCard).isRecording());
    EXPECT_EQ(row(A::newTextCard).hint(), fromRecording(Problem::conflict, A::menuBarPanel));
    EXPECT_EQ(store.combo(A::newTextCard), store.defaultCombo(A::newTextCard));

    // Recording ended, the combination opens the panel again.
    press(keyEscape, Qt::Key_Escape, {}, QString());
    ASSERT_FALSE(row(A::newTextCard).isRecording());
    // Ending by Escape stores nothing, yet the hot key must be registered again, or the panel
    // could no longer be opened from the keyboard.
    EXPECT_EQ(keyboard.registered(), panelKey);
    pressCtrlAltV();
    EXPECT_EQ(panelOpened.count(), 1);
}

TEST_F(GrabbedKeys, ThePanelsRowRecordsItsOwnAndANewHotKey)
{
    // Its own combination again: recorded as it is, and the hot key stays.
    recording(A::menuBarPanel);
    // The combination belongs to the very row that records, so it is no conflict, unlike the same
    // press on newTextCard.
    pressCtrlAltV();
    EXPECT_FALSE(row(A::menuBarPanel).isRecording());
    EXPECT_FALSE(row(A::menuBarPanel).hint());
    EXPECT_EQ(keyboard.registered(), hotKeyFor(store.defaultCombo(A::menuBarPanel)));

    // A new one is the hot key once recorded; the old one is no longer anyone's.
    recording(A::menuBarPanel);
    press(keyK, Qt::Key_K, ctrl | alt, QStringLiteral("k"));
    EXPECT_FALSE(row(A::menuBarPanel).isRecording());
    EXPECT_EQ(store.combo(A::menuBarPanel).key, QStringLiteral("k"));
    EXPECT_EQ(keyboard.registered(), hotKeyFor(store.combo(A::menuBarPanel)));
    // Both presses were made during recording, when the grab was released, so neither counted as
    // opening the panel.
    EXPECT_EQ(panelOpened.count(), 0);
}

TEST_F(GrabbedKeys, APaneThatGoesWhileARowRecordsGivesTheHotKeyBack)
{
    {
        // A second pane on the same store and window, whose block ends while its row is still
        // recording. Its destruction is then the one thing that can give the hot key back.
        ShortcutsTab pane(store);
        pane.attachWindow(&window);
        pane.recorder(A::sync)->toggleRecording();
        ASSERT_TRUE(pane.recorder(A::sync)->isRecording());
        EXPECT_FALSE(keyboard.registered());
    }
    EXPECT_EQ(keyboard.registered(), hotKeyFor(store.combo(A::menuBarPanel)));
    pressCtrlAltV();
    EXPECT_EQ(panelOpened.count(), 1);
}

} // namespace
