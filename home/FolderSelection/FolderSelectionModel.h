#pragma once

#include "AppActions.h"
#include "SmartFolder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class DefaultsSuite;
class Folder;

// The live folders in display order (sortOrder, then id), as the caller's query delivers
// them. The model reads only their id and name and never fetches folders itself.
using LiveFolders = QList<std::shared_ptr<Folder>>;

// The current scope of one window — a folder or a visible smart folder — remembered in
// the preferences, with the order in which an unusable choice falls back, and the
// switcher entries, slots and neighbours built from it.
//
// `selectionID` is the scope as last chosen or loaded and may be stale (a deleted
// folder, a hidden smart folder): every query resolves around it until the owner calls
// repairSelection() or select(). Only select() writes, and at once; it never writes the
// fallback key. Reads of the fallback and real-folder keys go to the suite every time,
// so another model's write is seen at the next query.
//
// GUI thread only. Both properties notify only on a real change.
class FolderSelectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString hiddenSmartRaw READ hiddenSmartRaw WRITE setHiddenSmartRaw NOTIFY
                   hiddenSmartRawChanged)
    Q_PROPERTY(QString selectionID READ selectionIDText NOTIFY selectionIDChanged)

public:
    // The main window's keys: its own scope, shared with the extensions, and its last
    // real folder.
    static inline const QString mainWindowStorageKey = QStringLiteral("lastFolderID");
    static inline const QString mainWindowRealFolderKey = QStringLiteral("lastRealFolderID");

    // Loads `selectionID` from `storageKey` (text that is no UUID: no selection) and
    // nothing else. Without `defaults` the app-group suite; without `hiddenSmartRaw` the
    // stored hidden-smart-folders text.
    FolderSelectionModel(const QString& storageKey, const std::optional<QString>& fallbackKey,
                         const std::optional<QString>& realFolderKey,
                         DefaultsSuite* defaults = nullptr,
                         const std::optional<QString>& hiddenSmartRaw = std::nullopt,
                         QObject* parent = nullptr);

    // The main window's configuration: "lastFolderID", no fallback, "lastRealFolderID".
    static std::unique_ptr<FolderSelectionModel>
    initMainWindow(DefaultsSuite* defaults = nullptr,
                   const std::optional<QString>& hiddenSmartRaw = std::nullopt,
                   QObject* parent = nullptr);

    const QString& storageKey() const { return m_storageKey; }
    const std::optional<QString>& fallbackKey() const { return m_fallbackKey; }
    const std::optional<QString>& realFolderKey() const { return m_realFolderKey; }

    // Owners assign this whenever the stored hidden-smart-folders text changes; the model
    // never reads that preference again after creation.
    const QString& hiddenSmartRaw() const { return m_hiddenSmartRaw; }
    void setHiddenSmartRaw(const QString& raw);

    const std::optional<QUuid>& selectionID() const { return m_selectionID; }

    // Takes `id` as the selection. Nothing is written for no id; otherwise its text goes
    // under the storage key and, for a real folder, under the real-folder key as well.
    void select(const std::optional<QUuid>& id);

    // A visible smart folder, or one of `folders`.
    bool isSelectable(const QUuid& id, const LiveFolders& folders) const;

    // The scope to show: the selection when selectable, else the fallback key's value
    // when selectable, else the default. Writes nothing.
    std::optional<QUuid> resolvedSelectionID(const LiveFolders& folders) const;

    // The first switch target, except that with every smart folder hidden while one was
    // selected, the last real folder comes first when it is still live.
    std::optional<QUuid> defaultSelectionID(const LiveFolders& folders) const;

    // Selects the default when the selection is unusable. The panel's model (one with a
    // fallback key) never writes back on its own.
    void repairSelection(const LiveFolders& folders);

    QList<SmartFolder> visibleSmartFolders() const;

    // The visible smart folders in declared order, then the folders in the given order.
    QList<SwitchTarget> makeSwitchTargets(const LiveFolders& folders) const;
    QList<QUuid> switchTargetIDs(const LiveFolders& folders) const;

    // Hands the switch targets and the resolved scope to the action bus.
    void publishSwitchTargets(const LiveFolders& folders, AppActions& actions) const;

    std::optional<SmartFolder> currentSmartFolder(const LiveFolders& folders) const;
    std::shared_ptr<Folder> currentFolder(const LiveFolders& folders) const;
    std::optional<QUuid> currentFolderID(const LiveFolders& folders) const;
    // Where new cards go: the current folder, else the first folder.
    std::shared_ptr<Folder> targetFolder(const LiveFolders& folders) const;

    // The target `offset` steps from the resolved scope, wrapping at both ends; nothing
    // when that is the resolved scope itself (a single target) or there are no targets.
    // Callers pass +1 or -1.
    std::optional<QUuid> neighbourTargetID(int offset, const LiveFolders& folders) const;

    // The target at a 1-based slot; nothing outside 1…count.
    std::optional<QUuid> slotTargetID(int slot, const LiveFolders& folders) const;

signals:
    void hiddenSmartRawChanged();
    void selectionIDChanged();

private:
    QString selectionIDText() const;
    std::optional<QUuid> storedID(const QString& key) const;

    QString m_storageKey;
    std::optional<QString> m_fallbackKey;
    std::optional<QString> m_realFolderKey;
    DefaultsSuite& m_defaults;
    QString m_hiddenSmartRaw;
    std::optional<QUuid> m_selectionID;
};

} // namespace pinora
