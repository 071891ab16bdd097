#pragma once

#include "ShortcutCombo.h"
#include "ShortcutStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

class ShortcutsTab;

// Why the recorder refused a combination, and where the refusal came from.
struct ShortcutRecorderHint {
    enum class Problem { conflict, rejected, reserved, registrationFailed };
    Problem problem = Problem::rejected;
    // The action that already has the combination, for `conflict`.
    std::optional<ShortcutAction> other;
    // From a key press while recording (shown only while recording goes on), or from the
    // reset button (shown until cleared).
    bool isFromRecording = true;

    friend bool operator==(const ShortcutRecorderHint&, const ShortcutRecorderHint&) = default;
};

// The control of one row of the shortcuts pane: shows the action's combination, records
// a new one from the keyboard, restores the default, and says why a combination was not
// taken. Every change goes through the shortcut store; the recorder keeps nothing but its
// hint. Which row records is the pane's one slot, so only one row records at a time.
class ShortcutRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shortcuts pane.")
    Q_PROPERTY(QString action READ actionName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString detail READ detail CONSTANT)
    Q_PROPERTY(QString displayText READ displayText NOTIFY shortcutChanged)
    Q_PROPERTY(bool hasOverride READ hasOverride NOTIFY shortcutChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // The line under the control; empty when there is nothing to say.
    Q_PROPERTY(QString hintLine READ hintLine NOTIFY hintLineChanged)
public:
    ShortcutRecorder(ShortcutAction action, ShortcutStore& store, ShortcutsTab& tab,
                     QObject* parent = nullptr);

    ShortcutAction shortcutAction() const { return m_action; }
    QString actionName() const { return ShortcutActions::rawValue(m_action); }
    QString title() const;
    QString detail() const;
    QString displayText() const;
    bool hasOverride() const;
    bool isRecording() const;
    const std::optional<ShortcutRecorderHint>& hint() const { return m_hint; }
    QString hintLine() const;
    // The text of a problem in this row.
    QString hintMessage(const ShortcutRecorderHint& hint) const;

    // The record button: stops a recording, or starts one.
    Q_INVOKABLE void toggleRecording();
    // The reset button; recording goes on as it was.
    Q_INVOKABLE void restoreDefault();
    // Ends this row's recording without storing anything.
    void stopRecording();
    // A key pressed while this row records: `keyCode` is the X11 key code.
    void handleKeyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers);

signals:
    void shortcutChanged();
    void isRecordingChanged();
    void hintLineChanged();

private:
    void startRecording();
    void setHint(const std::optional<ShortcutRecorderHint>& hint);
    void refuse(ShortcutRecorderHint hint);
    std::optional<ShortcutRecorderHint> hintFor(const ShortcutChangeResult& result,
                                                bool fromRecording) const;

    ShortcutAction m_action;
    QPointer<ShortcutStore> m_store;
    QPointer<ShortcutsTab> m_tab;
    std::optional<ShortcutRecorderHint> m_hint;
    bool m_wasRecording = false;
};

} // namespace pinora
