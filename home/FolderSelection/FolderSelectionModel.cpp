/*
 * Keeps one window's chosen scope as a UUID and works out, from the live folders passed to each
 * query, which scope can be shown. The constructor loads the stored id and select() changes and
 * writes it; the queries about the current scope go through resolvedSelectionID(), which tries the
 * selection, the fallback key and then the default. Switch targets, slots and neighbours share one
 * order, smart folders before real ones, so their positions agree. When folders or hidden smart
 * folders change, the owner calls repairSelection() to store a usable choice.
 */
#include "FolderSelectionModel.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "FolderDisplay.h"
#include "SmartFolderVisibility.h"
#include "UuidText.h"

namespace pinora {

// Member order matters: m_hiddenSmartRaw and m_selectionID are read through m_defaults, which
// therefore has to be declared, and so initialised, before them.
FolderSelectionModel::FolderSelectionModel(const QString& storageKey,
                                           const std::optional<QString>& fallbackKey,
                                           const std::optional<QString>& realFolderKey,
                                           DefaultsSuite* defaults,
                                           const std::optional<QString>& hiddenSmartRaw,
                                           QObject* parent)
    : QObject(parent), m_storageKey(storageKey), m_fallbackKey(fallbackKey),
      m_realFolderKey(realFolderKey), m_defaults(defaults ? *defaults : AppGroup::defaults()),
      m_hiddenSmartRaw(hiddenSmartRaw ? *hiddenSmartRaw
                                      : SmartFolderVisibility::storedRaw(m_defaults)),
      m_selectionID(storedID(storageKey))
{
}

std::unique_ptr<FolderSelectionModel>
FolderSelectionModel::initMainWindow(DefaultsSuite* defaults,
                                     const std::optional<QString>& hiddenSmartRaw, QObject* parent)
{
    return std::make_unique<FolderSelectionModel>(mainWindowStorageKey, std::nullopt,
                                                  mainWindowRealFolderKey, defaults, hiddenSmartRaw,
                                                  parent);
}

void FolderSelectionModel::setHiddenSmartRaw(const QString& raw)
{
    if (m_hiddenSmartRaw == raw)
        return;
    m_hiddenSmartRaw = raw;
    emit hiddenSmartRawChanged();
}

void FolderSelectionModel::select(const std::optional<QUuid>& id)
{
    // Only the signal depends on a change. The writes below also happen for an unchanged id, so
    // choosing the shown scope again refreshes the stored keys.
    if (m_selectionID != id) {
        m_selectionID = id;
        emit selectionIDChanged();
    }
    // Clearing the selection leaves the stored text in place, so a new model on the same key still
    // loads the old scope.
    if (!id)
        return;
    m_defaults.setString(m_storageKey, uuidText(*id));
    // Smart folder ids are kept out of this key, so defaultSelectionID() can still find the last
    // real folder once the smart ones are hidden.
    if (m_realFolderKey && !isSmartFolder(*id))
        m_defaults.setString(*m_realFolderKey, uuidText(*id));
}

bool FolderSelectionModel::isSelectable(const QUuid& id, const LiveFolders& folders) const
{
    // An id that belongs to a smart folder is decided here alone; a hidden one is not looked for
    // among the folders.
    if (const std::optional<SmartFolder> smart = smartFolderFromId(id))
        return visibleSmartFolders().contains(*smart);
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const auto& folder) { return folder->id() == id; });
}

std::optional<QUuid> FolderSelectionModel::resolvedSelectionID(const LiveFolders& folders) const
{
    if (m_selectionID && isSelectable(*m_selectionID, folders))
        return m_selectionID;
    if (m_fallbackKey) {
        const std::optional<QUuid> fallback = storedID(*m_fallbackKey);
        if (fallback && isSelectable(*fallback, folders))
            return fallback;
    }
    return defaultSelectionID(folders);
}

std::optional<QUuid> FolderSelectionModel::defaultSelectionID(const LiveFolders& folders) const
{
    // No visible smart folder at all is the condition here; with one still visible, the ordinary
    // path below picks it as the first target.
    const bool hiddenSmartWasSelected =
        visibleSmartFolders().isEmpty() && m_selectionID && isSmartFolder(*m_selectionID);
    if (hiddenSmartWasSelected && m_realFolderKey) {
        // Matched as stored text: the key is only ever written in canonical form.
        if (const std::optional<QString> lastReal = m_defaults.string(*m_realFolderKey)) {
            for (const auto& folder : folders) {
                if (uuidText(folder->id()) == *lastReal)
                    return folder->id();
            }
        }
    }
    const QList<QUuid> ids = switchTargetIDs(folders);
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

void FolderSelectionModel::repairSelection(const LiveFolders& folders)
{
    if (m_fallbackKey)
        return;
    if (m_selectionID && isSelectable(*m_selectionID, folders))
        return;
    // With no target left the default is nothing, so this clears the selection in memory and
    // writes no key.
    select(defaultSelectionID(folders));
}

QList<SmartFolder> FolderSelectionModel::visibleSmartFolders() const
{
    return SmartFolderVisibility::visible(m_hiddenSmartRaw, m_defaults);
}

QList<SwitchTarget> FolderSelectionModel::makeSwitchTargets(const LiveFolders& folders) const
{
    QList<SwitchTarget> targets;
    for (const SmartFolder smart : visibleSmartFolders()) {
        targets.append({smartFolderId(smart), FolderDisplay::smartFolderName(smart),
                        FolderDisplay::smartFolderIconName(smart)});
    }
    for (const auto& folder : folders)
        targets.append({folder->id(), folder->name(), FolderDisplay::folderIconName()});
    return targets;
}

// Has to keep the order of makeSwitchTargets(): slots and neighbours index this list while the
// switcher is filled from that one.
QList<QUuid> FolderSelectionModel::switchTargetIDs(const LiveFolders& folders) const
{
    QList<QUuid> ids;
    for (const SmartFolder smart : visibleSmartFolders())
        ids.append(smartFolderId(smart));
    for (const auto& folder : folders)
        ids.append(folder->id());
    return ids;
}

void FolderSelectionModel::publishSwitchTargets(const LiveFolders& folders,
                                                AppActions& actions) const
{
    actions.updateSwitchTargets(makeSwitchTargets(folders), resolvedSelectionID(folders));
}

std::optional<SmartFolder>
FolderSelectionModel::currentSmartFolder(const LiveFolders& folders) const
{
    const std::optional<QUuid> resolved = resolvedSelectionID(folders);
    return resolved ? smartFolderFromId(*resolved) : std::nullopt;
}

std::shared_ptr<Folder> FolderSelectionModel::currentFolder(const LiveFolders& folders) const
{
    const std::optional<QUuid> resolved = resolvedSelectionID(folders);
    if (!resolved)
        return nullptr;
    for (const auto& folder : folders) {
        if (folder->id() == *resolved)
            return folder;
    }
    // A resolved smart folder matches no real folder and ends here, so null means that no real
    // folder is shown.
    return nullptr;
}

std::optional<QUuid> FolderSelectionModel::currentFolderID(const LiveFolders& folders) const
{
    if (const auto folder = currentFolder(folders))
        return folder->id();
    return std::nullopt;
}

std::shared_ptr<Folder> FolderSelectionModel::targetFolder(const LiveFolders& folders) const
{
    if (auto folder = currentFolder(folders))
        return folder;
    return folders.isEmpty() ? nullptr : folders.first();
}

std::optional<QUuid> FolderSelectionModel::neighbourTargetID(int offset,
                                                             const LiveFolders& folders) const
{
    const QList<QUuid> ids = switchTargetIDs(folders);
    if (ids.isEmpty())
        return std::nullopt;
    const qsizetype count = ids.size();
    const std::optional<QUuid> resolved = resolvedSelectionID(folders);
    // An id missing from the list gives -1, which is raised to 0, so the step starts at the first
    // target.
    const qsizetype current = resolved ? std::max<qsizetype>(ids.indexOf(*resolved), 0) : 0;
    // Floor modulo, so that one step back from the first target reaches the last.
    qsizetype index = (current + offset) % count;
    // With 3 targets, one step back from index 0 gives (0 - 1) % 3 = -1 in C++; adding 3 makes it
    // index 2, the last.
    if (index < 0)
        index += count;
    if (ids.at(index) == resolved)
        return std::nullopt;
    return ids.at(index);
}

std::optional<QUuid> FolderSelectionModel::slotTargetID(int slot, const LiveFolders& folders) const
{
    const QList<QUuid> ids = switchTargetIDs(folders);
    // With 3 targets, slot 3 reads index 2, while slots 0 and 4 give nothing.
    if (slot < 1 || slot > ids.size())
        return std::nullopt;
    return ids.at(slot - 1);
}

QString FolderSelectionModel::selectionIDText() const
{
    return m_selectionID ? uuidText(*m_selectionID) : QString();
}

std::optional<QUuid> FolderSelectionModel::storedID(const QString& key) const
{
    const std::optional<QString> text = m_defaults.string(key);
    // A missing key and text that parseUuid() rejects end the same way, as no stored id.
    return text ? parseUuid(*text) : std::nullopt;
}

} // namespace pinora
