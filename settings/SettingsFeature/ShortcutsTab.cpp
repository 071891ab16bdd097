/*
 * Keeps the one recording slot that the pane's rows share and routes keys to the row that holds
 * it. An event filter on the whole application sees key events before their receivers do; while
 * the slot is taken, those for the attached window are swallowed and non-modifier presses go to
 * that action's recorder. Taking and freeing the slot also pauses and resumes the store's global
 * shortcut, so a change of slot has to go through setRecordingAction. Store changes come back
 * through shortcutsChanged, which refreshes what the pane says about reset-all.
 */
#include "ShortcutsTab.h"

#include "L10n.h"
#include "ShortcutDisplay.h"
#include "ShortcutGroup.h"
#include "ShortcutRecorder.h"
#include "ShortcutStore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace pinora {

namespace {

// Keys that only change what the next key means; recording waits for that key.
bool isModifierKey(int key)
{
    // Pressing Ctrl, then Alt, then N gives three key presses; the first two return true here, so
    // only N is recorded, with Ctrl and Alt in its modifiers.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// m_couldResetAll and m_globalCombo start from the store's present state, so that the first
// overridesChanged is compared with what the pane shows and signals only real differences.
ShortcutsTab::ShortcutsTab(ShortcutStore& store, QObject* parent)
    : QObject(parent), m_store(&store), m_couldResetAll(store.hasAnyCustomization()),
      m_globalCombo(store.combo(ShortcutAction::menuBarPanel))
{
    // Each recorder is a child of this tab, which deletes it; m_recorders only refers to them.
    for (ShortcutAction action : allShortcutActions())
        m_recorders.append(new ShortcutRecorder(action, store, *this, this));
    connect(&store, &ShortcutStore::overridesChanged, this, &ShortcutsTab::shortcutsChanged);
    // Other windows see their keys again when the pane goes while a row records.
    qApp->installEventFilter(this);
}

ShortcutsTab::~ShortcutsTab()
{
    qApp->removeEventFilter(this);
    // Undoes the pause made by setRecordingAction, which is not called on destruction. The store
    // may have gone first, hence the check.
    if (m_recordingAction && m_store)
        m_store->resumeGlobalShortcut();
}

QVariantList ShortcutsTab::groups() const
{
    QVariantList result;
    for (ShortcutGroup group : ShortcutGroups::all()) {
        QList<QObject*> rows;
        for (ShortcutAction action : ShortcutGroups::actions(group))
            rows.append(recorder(action));
        result.append(QVariantMap{{QStringLiteral("title"),
                                   l10n::text(ShortcutGroups::titleKey(group))},
                                  {QStringLiteral("recorders"), QVariant::fromValue(rows)}});
    }
    return result;
}

ShortcutRecorder* ShortcutsTab::recorder(ShortcutAction action) const
{
    for (ShortcutRecorder* recorder : m_recorders) {
        if (recorder->shortcutAction() == action)
            return recorder;
    }
    return nullptr;
}

void ShortcutsTab::setRecordingAction(const std::optional<ShortcutAction>& action)
{
    if (action == m_recordingAction)
        return;
    // The hot key is grabbed on the whole screen: held while a row records, its keys
    // would open the panel instead of reaching the row, which could then neither record
    // them nor say whose they are.
    const bool wasRecording = m_recordingAction.has_value();
    m_recordingAction = action;
    // Only going between empty and taken touches the hot key. When the slot moves straight from
    // one row to another, both sides are true and the pause stays as it is, so pauses and resumes
    // remain paired.
    if (m_store && wasRecording != action.has_value()) {
        if (action)
            m_store->pauseGlobalShortcut();
        else
            m_store->resumeGlobalShortcut();
    }
    emit recordingActionChanged();
}

void ShortcutsTab::attachWindow(QWindow* window)
{
    if (window == m_window)
        return;
    // The handler below looks at the current m_window, not at the sender, so a former window left
    // connected could end a recording in the new one.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // Without a window isInWindow accepts nothing, so no key could reach a row that went on
    // recording.
    if (!window) {
        setRecordingAction(std::nullopt);
        return;
    }
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && !m_window->isActive())
            setRecordingAction(std::nullopt);
    });
}

void ShortcutsTab::setConfirmingReset(bool confirming)
{
    if (confirming == m_confirmingReset)
        return;
    m_confirmingReset = confirming;
    emit confirmingResetChanged();
}

QString ShortcutsTab::resetKeptGlobalText() const
{
    return l10n::tr(QStringLiteral("shortcuts.resetAll.globalKept %@"),
                    l10n::text(ShortcutDisplay::titleKey(ShortcutAction::menuBarPanel)));
}

bool ShortcutsTab::canResetAll() const
{
    return m_store && m_store->hasAnyCustomization();
}

void ShortcutsTab::requestResetAll()
{
    if (canResetAll())
        setConfirmingReset(true);
}

void ShortcutsTab::resetAll()
{
    setConfirmingReset(false);
    if (!m_store)
        return;
    const ShortcutChangeResult result = m_store->resetAll();
    // Set after the store has returned: an overridesChanged emitted during the reset may clear the
    // flag through shortcutsChanged, and the result has to have the last word.
    setResetKeptGlobal(result.kind == ShortcutChangeResult::Kind::registrationFailed);
}

void ShortcutsTab::handleKeyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    if (!m_recordingAction)
        return;
    if (ShortcutRecorder* target = recorder(*m_recordingAction))
        target->handleKeyPress(keyCode, modifiers);
}

bool ShortcutsTab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!m_recordingAction ||
        (type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
         type != QEvent::KeyRelease) ||
        !isInWindow(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Taking the override keeps the window's shortcuts and menus from acting on the key;
    // the press itself then comes as a key press, which is recorded and goes no further.
    key->accept();
    // Releases, repeats of a held key and lone modifiers are swallowed as well, but not recorded.
    if (type == QEvent::KeyPress && !key->isAutoRepeat() && !isModifierKey(key->key()))
        handleKeyPress(key->nativeScanCode(), key->modifiers());
    return true;
}

bool ShortcutsTab::isInWindow(QObject* object) const
{
    if (!m_window || !object)
        return false;
    if (object == m_window)
        return true;
    // Key events go to the window first and from there to the focused item, so both count as the
    // window's. A press swallowed at the window does not reach the item, and is recorded once.
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return static_cast<QWindow*>(item->window()) == m_window.data();
    return false;
}

QString ShortcutsTab::recordingActionName() const
{
    return m_recordingAction ? ShortcutActions::rawValue(*m_recordingAction) : QString();
}

void ShortcutsTab::setResetKeptGlobal(bool kept)
{
    if (kept == m_resetKeptGlobal)
        return;
    m_resetKeptGlobal = kept;
    emit resetKeptGlobalChanged();
}

void ShortcutsTab::shortcutsChanged()
{
    if (!m_store)
        return;
    const ShortcutCombo global = m_store->combo(ShortcutAction::menuBarPanel);
    // The note that the global shortcut was kept speaks of one combination, so it goes as soon as
    // that combination changes.
    if (global != m_globalCombo) {
        m_globalCombo = global;
        setResetKeptGlobal(false);
    }
    const bool could = canResetAll();
    // Going from two overrides to one leaves this true and signals nothing; only gaining the first
    // or losing the last does.
    if (could != m_couldResetAll) {
        m_couldResetAll = could;
        emit canResetAllChanged();
    }
}

} // namespace pinora
