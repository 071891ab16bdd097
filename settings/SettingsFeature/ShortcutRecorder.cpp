/*
 * Backs one row of the shortcuts pane: it shows the action's combination, records a new one and
 * explains a refusal. Whether it records is read from the tab, which names one action at a time,
 * so rows for different actions cannot record together. A key press becomes a combination through
 * the keyboard layout and is offered to the store; success ends the recording, a refusal becomes a
 * hint. Changes in the store, the layout and the tab are relayed to the view as signals.
 */
#include "ShortcutRecorder.h"

#include "L10n.h"
#include "Log.h"
#include "ScreenReader.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"
#include "ShortcutsTab.h"

namespace pinora {

ShortcutRecorder::ShortcutRecorder(ShortcutAction action, ShortcutStore& store, ShortcutsTab& tab,
                                   QObject* parent)
    : QObject(parent), m_action(action), m_store(&store), m_tab(&tab)
{
    connect(&store, &ShortcutStore::overridesChanged, this, &ShortcutRecorder::shortcutChanged);
    if (KeyboardLayout* layout = store.layout())
        connect(layout, &KeyboardLayout::revisionChanged, this, &ShortcutRecorder::shortcutChanged);
    // Only global actions can show the unavailable text in hintLine, so the other rows need not
    // follow this signal.
    if (ShortcutActions::isGlobal(action))
        connect(&store, &ShortcutStore::globalShortcutUnavailableChanged, this,
                &ShortcutRecorder::hintLineChanged);
    connect(&tab, &ShortcutsTab::recordingActionChanged, this, [this] {
        // The tab's signal reaches every row connected to it, so the last seen value filters out
        // those not concerned. When recording moves from newTextCard to sync, the first row goes
        // from true to false and the second from false to true, while the rest stay quiet.
        const bool recording = isRecording();
        if (recording == m_wasRecording)
            return;
        m_wasRecording = recording;
        emit isRecordingChanged();
        // hintLine depends on the recording state as well as on the hint, so its text may change
        // although m_hint did not.
        emit hintLineChanged();
    });
}

QString ShortcutRecorder::title() const
{
    return l10n::text(ShortcutDisplay::titleKey(m_action));
}

QString ShortcutRecorder::detail() const
{
    const std::optional<QString> key = ShortcutDisplay::detailKey(m_action);
    return key ? l10n::text(*key) : QString();
}

QString ShortcutRecorder::displayText() const
{
    if (!m_store)
        return QString();
    const ShortcutCombo combo = m_store->combo(m_action);
    return ShortcutDisplay::displayText(m_action, combo, m_store->layoutKeyLabel(combo));
}

bool ShortcutRecorder::hasOverride() const
{
    return m_store && m_store->isCustomized(m_action);
}

bool ShortcutRecorder::isRecording() const
{
    return m_tab && m_tab->recordingAction() == m_action;
}

QString ShortcutRecorder::hintLine() const
{
    const bool recording = isRecording();
    // A stored hint comes before the unavailable text. One that arose while recording is skipped
    // once recording has ended, though it stays in m_hint; one from restoring the default shows in
    // either state.
    if (m_hint && !(m_hint->isFromRecording && !recording))
        return hintMessage(*m_hint);
    if (ShortcutActions::isGlobal(m_action) && m_store && m_store->isGlobalShortcutUnavailable() &&
        !recording)
        return l10n::text(QStringLiteral("shortcuts.unavailable"));
    return QString();
}

QString ShortcutRecorder::hintMessage(const ShortcutRecorderHint& hint) const
{
    using Problem = ShortcutRecorderHint::Problem;
    switch (hint.problem) {
    case Problem::conflict:
        return l10n::tr(QStringLiteral("shortcuts.conflict %@"),
                        hint.other ? l10n::text(ShortcutDisplay::titleKey(*hint.other)) : QString());
    case Problem::rejected:
        return l10n::text(ShortcutActions::isDigitRow(m_action)
                              ? QStringLiteral("shortcuts.rejected.digits")
                              : QStringLiteral("shortcuts.rejected"));
    case Problem::reserved:
        return l10n::text(QStringLiteral("shortcuts.reserved"));
    case Problem::registrationFailed:
        break;
    }
    return l10n::text(QStringLiteral("shortcuts.registrationFailed"));
}

void ShortcutRecorder::toggleRecording()
{
    if (isRecording())
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorder::startRecording()
{
    // The old hint goes even if recording then cannot start.
    setHint(std::nullopt);
    // Without the window to listen in, nothing could be recorded: the button stays idle.
    if (!m_tab || !m_tab->canRecord())
        return;
    m_tab->setRecordingAction(m_action);
}

void ShortcutRecorder::stopRecording()
{
    // The check keeps this row from ending a recording that belongs to another one.
    if (m_tab && isRecording())
        m_tab->setRecordingAction(std::nullopt);
}

void ShortcutRecorder::handleKeyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    if (!isRecording() || !m_store)
        return;
    KeyboardLayout* layout = m_store->layout();
    const ShortcutModifiers held = ShortcutModifierSet::fromEvent(modifiers);
    // Escape cancels only when pressed alone; with a modifier held it goes on as a candidate like
    // other keys.
    if (!held && layout && layout->namedKeyAt(keyCode) == QStringLiteral("escape")) {
        stopRecording();
        return;
    }
    const std::optional<ShortcutCombo> combo =
        layout ? layout->comboFor(keyCode, modifiers, ShortcutActions::isDigitRow(m_action))
               : std::nullopt;
    // The recording stays on after a refusal, so the user can try another combination at once.
    if (!combo) {
        refuse({ShortcutRecorderHint::Problem::rejected, std::nullopt, true});
        return;
    }
    const ShortcutChangeResult result = m_store->set(combo, m_action);
    if (result.kind == ShortcutChangeResult::Kind::saved) {
        setHint(std::nullopt);
        stopRecording();
        return;
    }
    // hintFor is empty only for a saved change, which has returned above, so each refusal is
    // reported here.
    if (const std::optional<ShortcutRecorderHint> hint = hintFor(result, true))
        refuse(*hint);
}

void ShortcutRecorder::restoreDefault()
{
    setHint(std::nullopt);
    if (!m_store)
        return;
    // An empty combination asks the store to drop the override. This can still fail, for example
    // when another action now uses the default.
    const ShortcutChangeResult result = m_store->set(std::nullopt, m_action);
    const std::optional<ShortcutRecorderHint> hint = hintFor(result, false);
    // Only a conflict or a failed registration is reported here; rejected and reserved speak of
    // keys the user pressed, and none were pressed.
    if (hint && hint->problem != ShortcutRecorderHint::Problem::rejected &&
        hint->problem != ShortcutRecorderHint::Problem::reserved)
        refuse(*hint);
}

// Translates the store's answer into a hint, empty for success. Only a conflict names another
// action, and fromRecording is carried along so that hintLine knows when to stop showing the hint.
std::optional<ShortcutRecorderHint> ShortcutRecorder::hintFor(const ShortcutChangeResult& result,
                                                              bool fromRecording) const
{
    using Kind = ShortcutChangeResult::Kind;
    using Problem = ShortcutRecorderHint::Problem;
    switch (result.kind) {
    case Kind::saved:
        return std::nullopt;
    case Kind::invalid:
        return ShortcutRecorderHint{Problem::rejected, std::nullopt, fromRecording};
    case Kind::reservedBySystem:
        return ShortcutRecorderHint{Problem::reserved, std::nullopt, fromRecording};
    case Kind::registrationFailed:
        return ShortcutRecorderHint{Problem::registrationFailed, std::nullopt, fromRecording};
    case Kind::conflict:
        break;
    }
    return ShortcutRecorderHint{Problem::conflict, result.conflictingAction, fromRecording};
}

void ShortcutRecorder::refuse(ShortcutRecorderHint hint)
{
    using Problem = ShortcutRecorderHint::Problem;
    // This wording is for the log only; the user gets the localised text from hintMessage.
    QString why;
    switch (hint.problem) {
    case Problem::conflict:
        why = QStringLiteral("conflict with ") +
              (hint.other ? ShortcutActions::rawValue(*hint.other) : QString());
        break;
    case Problem::rejected:
        why = QStringLiteral("rejected");
        break;
    case Problem::reserved:
        why = QStringLiteral("reserved");
        break;
    case Problem::registrationFailed:
        why = QStringLiteral("registration failed");
        break;
    }
    qCInfo(log::app(), "shortcut for %s not taken: %s", qPrintable(actionName()), qPrintable(why));
    // setHint stays silent when the same refusal comes twice, but the announcement below is made
    // each time, so a repeated failure is still spoken.
    setHint(hint);
    ScreenReader::announce(hintMessage(hint));
}

void ShortcutRecorder::setHint(const std::optional<ShortcutRecorderHint>& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintLineChanged();
}

} // namespace pinora
