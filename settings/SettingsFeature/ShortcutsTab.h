#pragma once

#include "ShortcutCombo.h"
#include "ShortcutStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

class ShortcutRecorder;

// The shortcuts pane: one recorder per action, grouped, the one recording slot they
// share, and reset-all with its confirmation. While a row records, the pane listens to
// the keys of the settings window before anything else in it does, so that a combination
// the window or a menu would act on (Ctrl+W, Ctrl+Q) is recorded instead, and the panel's
// hot key is let go of, so that its keys reach the row too; the recording ends when the
// window loses the keyboard. Made afresh each time the pane is shown.
class ShortcutsTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window's environment.")
    // [{title, recorders: [ShortcutRecorder]}] in the order of the sections.
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(QString recordingAction READ recordingActionName NOTIFY recordingActionChanged)
    Q_PROPERTY(bool confirmingReset READ confirmingReset WRITE setConfirmingReset NOTIFY
                   confirmingResetChanged)
    Q_PROPERTY(bool resetKeptGlobal READ resetKeptGlobal NOTIFY resetKeptGlobalChanged)
    Q_PROPERTY(QString resetKeptGlobalText READ resetKeptGlobalText CONSTANT)
    Q_PROPERTY(bool canResetAll READ canResetAll NOTIFY canResetAllChanged)
public:
    ShortcutsTab(ShortcutStore& store, QObject* parent = nullptr);
    ~ShortcutsTab() override;

    QVariantList groups() const;
    QList<ShortcutRecorder*> recorders() const { return m_recorders; }
    ShortcutRecorder* recorder(ShortcutAction action) const;

    const std::optional<ShortcutAction>& recordingAction() const { return m_recordingAction; }
    void setRecordingAction(const std::optional<ShortcutAction>& action);

    // The window whose keys are recorded; recording needs one.
    Q_INVOKABLE void attachWindow(QWindow* window);
    bool canRecord() const { return !m_window.isNull(); }

    bool confirmingReset() const { return m_confirmingReset; }
    void setConfirmingReset(bool confirming);
    bool resetKeptGlobal() const { return m_resetKeptGlobal; }
    QString resetKeptGlobalText() const;
    bool canResetAll() const;
    // The reset-all button: asks first, only while there is something to reset.
    Q_INVOKABLE void requestResetAll();
    // The confirmation's destructive button.
    Q_INVOKABLE void resetAll();

    // A key press in the attached window while a row records; the X11 key code.
    void handleKeyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers);

signals:
    void recordingActionChanged();
    void confirmingResetChanged();
    void resetKeptGlobalChanged();
    void canResetAllChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString recordingActionName() const;
    bool isInWindow(QObject* object) const;
    void setResetKeptGlobal(bool kept);
    void shortcutsChanged();

    QPointer<ShortcutStore> m_store;
    QList<ShortcutRecorder*> m_recorders;
    QPointer<QWindow> m_window;
    std::optional<ShortcutAction> m_recordingAction;
    bool m_confirmingReset = false;
    bool m_resetKeptGlobal = false;
    bool m_couldResetAll = false;
    ShortcutCombo m_globalCombo;
};

} // namespace pinora
