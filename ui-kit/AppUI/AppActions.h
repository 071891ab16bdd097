#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

// One command handed from the menus, shortcuts or the tray panel to the main window's
// home screen.
struct AppAction {
    enum class Kind {
        selectFolder,
        showFolder,
        newTextCard,
        newImageCard,
        pasteClipboard,
        sync,
        manageFolders,
        nextFolder,
        previousFolder,
    };

    Kind kind = Kind::newTextCard;
    // The 1-based switcher slot of selectFolder.
    int slot = 0;
    // The folder or smart folder of showFolder.
    QUuid folderID;

    static AppAction selectFolder(int slot) { return {Kind::selectFolder, slot, {}}; }
    static AppAction showFolder(const QUuid& id) { return {Kind::showFolder, 0, id}; }
    static AppAction of(Kind kind) { return {kind, 0, {}}; }

    // Payloads count only for the cases that carry one.
    friend bool operator==(const AppAction& a, const AppAction& b);
};

// One entry of the folder switcher, as the home screen publishes it.
struct SwitchTarget {
    QUuid id;
    QString name;
    // "clock" (recents), "photo.stack" (images) or "folder.fill".
    QString iconName;

    friend bool operator==(const SwitchTarget&, const SwitchTarget&) = default;
};

// The one action bus of the process: a mailbox for one pending command with a doorbell
// (`token`) that rings on every send, and the switcher entries published back the other
// way for the main menu. Lives on the GUI thread. Every property notifies only on a
// real change.
class AppActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The process has one action bus, made at start-up.")
    Q_PROPERTY(QVariantList switchTargets READ switchTargetsForQml NOTIFY switchTargetsChanged)
    Q_PROPERTY(QString selectedTargetID READ selectedTargetIDText NOTIFY selectedTargetIDChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)
    Q_PROPERTY(qint64 token READ token NOTIFY tokenChanged)

public:
    explicit AppActions(QObject* parent = nullptr);

    const QList<SwitchTarget>& switchTargets() const { return m_switchTargets; }
    const std::optional<QUuid>& selectedTargetID() const { return m_selectedTargetID; }
    const std::optional<AppAction>& pending() const { return m_pending; }
    bool hasPending() const { return m_pending.has_value(); }
    qint64 token() const { return m_token; }

    // Stores the command, replacing one not yet taken, then rings: an observer woken by
    // the token already finds the new command. The token moves on every call, also for a
    // command equal to the pending one.
    void send(const AppAction& action);

    // The pending command, which is cleared; nothing (and no notification) when none.
    std::optional<AppAction> takePending();

    // Publishes the switcher entries and the shown scope; never touches the mailbox.
    void updateSwitchTargets(const QList<SwitchTarget>& targets,
                             const std::optional<QUuid>& selection);

signals:
    void switchTargetsChanged();
    void selectedTargetIDChanged();
    void pendingChanged();
    void tokenChanged();

private:
    QVariantList switchTargetsForQml() const;
    QString selectedTargetIDText() const;

    QList<SwitchTarget> m_switchTargets;
    std::optional<QUuid> m_selectedTargetID;
    std::optional<AppAction> m_pending;
    qint64 m_token = 0;
};

} // namespace pinora
