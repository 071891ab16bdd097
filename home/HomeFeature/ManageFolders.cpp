#include "ManageFolders.h"

#include "AppGroup.h"
#include "BackgroundWork.h"
#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "LeaseWait.h"
#include "FolderDeletion.h"
#include "Log.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SmartFolderOrdering.h"
#include "SmartFolderVisibility.h"
#include "SyncLimits.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace pinora {

namespace {

// Gives each folder its position in `folders` as sortOrder, touching only those whose order
// changes; a missing folder keeps its place counted. True when any changed.
bool numberInOrder(const QList<std::shared_ptr<Folder>>& folders)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool changed = false;
    for (qsizetype position = 0; position < folders.size(); ++position) {
        const std::shared_ptr<Folder>& folder = folders.at(position);
        if (!folder || folder->sortOrder() == position)
            continue;
        folder->setSortOrder(position);
        folder->setUpdatedAt(now);
        folder->setNeedsSync(true);
        changed = true;
    }
    return changed;
}

} // namespace

ManageFolders::ManageFolders(std::shared_ptr<ModelContainer> container, DefaultsSuite* defaults,
                             ImageStore images, QObject* parent)
    : QAbstractListModel(parent), m_container(std::move(container)),
      m_context(std::make_unique<ModelContext>(m_container)),
      m_defaults(defaults ? *defaults : AppGroup::defaults()), m_images(std::move(images))
{
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            [this](ModelContext* context, const SavedChanges&) {
                if (context == m_context.get()) {
                    // A read begun before our own save may miss it.
                    if (m_reading)
                        m_readAgain = true;
                    return;
                }
                // Our context never holds unsaved work, so a fresh one loses nothing and
                // reads what the other context wrote.
                m_context = std::make_unique<ModelContext>(m_container);
                reload();
            });
    connect(&m_defaults, &DefaultsSuite::valueChanged, this, [this](const QString& key) {
        if (key == SmartFolderVisibility::storageKey)
            emit hiddenSmartRawChanged();
    });
    reload();
}

ManageFolders::~ManageFolders() = default;

int ManageFolders::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ManageFolders::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case FolderIDRole:
        return row.id;
    case NameRole:
        return row.name;
    case DraftRole:
        return row.draft;
    case ClipCountRole:
        return row.clipCount;
    default:
        return {};
    }
}

QHash<int, QByteArray> ManageFolders::roleNames() const
{
    return {{FolderIDRole, "folderID"},
            {NameRole, "name"},
            {DraftRole, "draft"},
            {ClipCountRole, "clipCount"}};
}

std::optional<QString> ManageFolders::normalizedFolderName(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return SyncLimits::wireTitle(trimmed);
}

void ManageFolders::setNewName(const QString& name)
{
    if (m_newName == name)
        return;
    m_newName = name;
    emit newNameChanged();
}

QString ManageFolders::hiddenSmartRaw() const
{
    return SmartFolderVisibility::storedRaw(m_defaults);
}

bool ManageFolders::recentsVisible() const
{
    return !SmartFolderVisibility::isHidden(SmartFolder::recents, hiddenSmartRaw(), m_defaults);
}

bool ManageFolders::imagesVisible() const
{
    return !SmartFolderVisibility::isHidden(SmartFolder::images, hiddenSmartRaw(), m_defaults);
}

void ManageFolders::addFolder()
{
    const QString typed = m_newName;
    const std::optional<QString> name = normalizedFolderName(typed);
    if (!name)
        return;
    const QString folderName = *name;
    saveWhenLeased(
        [folderName](ModelContext& own) -> Result<bool> {
            // Last, after the folders as they are once the lease is had.
            const QList<std::shared_ptr<Folder>> live = Folder::live(own);
            qint64 largest = 0;
            for (const auto& folder : live)
                largest = std::max(largest, folder->sortOrder());
            // No order is left after the last folder (another device may have sent the
            // largest there is): the folders are numbered afresh in the order shown.
            if (largest == std::numeric_limits<qint64>::max()) {
                numberInOrder(live);
                largest = live.size() - 1;
            }
            const Status inserted = own.insert(Folder::make(folderName, largest + 1));
            if (!inserted)
                return inserted.error();
            return true;
        },
        [this, typed](bool saved) {
            if (!saved)
                return;
            qCInfo(log::app(), "folder added");
            // Text typed meanwhile is the next name; it stays.
            if (m_newName == typed)
                setNewName(QString());
            emit addFieldFocusRequested();
            reload();
        });
}

void ManageFolders::setDraft(int row, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].draft == text)
        return;
    m_rows[row].draft = text;
    emitRowChanged(row);
}

void ManageFolders::setEditing(int row, bool editing)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const bool wasEditing = std::exchange(m_rows[row].editing, editing);
    // Gaining focus runs nothing; losing it commits.
    if (wasEditing && !editing)
        commitDraft(row);
}

void ManageFolders::commitDraft(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    Row& row = m_rows[index];
    if (row.draft == row.draftBase || row.draft == row.name)
        return;
    const std::optional<QString> name = normalizedFolderName(row.draft);
    // Nothing left, or only spaces around the stored name: the field shows the name again.
    const QString shown = name && *name != row.name ? *name : row.name;
    row.draft = shown;
    row.draftBase = shown;
    emitRowChanged(index);
    if (shown != row.name)
        renameFolder(row.id, shown);
}

void ManageFolders::commitAll()
{
    for (int i = 0; i < m_rows.size(); ++i)
        commitDraft(i);
}

void ManageFolders::renameFolder(const QUuid& id, const QString& name)
{
    saveWhenLeased(
        [id, name](ModelContext& own) -> Result<bool> {
            // Looked up only now: the folder may have gone while we waited.
            const std::shared_ptr<Folder> folder = ClipQueries::liveFolder(own, id);
            if (!folder || folder->name() == name)
                return false;
            folder->setName(name);
            folder->setUpdatedAt(QDateTime::currentDateTimeUtc());
            folder->setNeedsSync(true);
            return true;
        },
        [this, id, name](bool saved) {
            for (int i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].id != id)
                    continue;
                // The row shows the name that is stored.
                if (saved) {
                    m_rows[i].name = name;
                } else {
                    m_rows[i].draft = m_rows[i].name;
                    m_rows[i].draftBase = m_rows[i].draft;
                }
                emitRowChanged(i);
            }
        });
}

void ManageFolders::moveFolder(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < 0 || to > m_rows.size())
        return;
    QList<QUuid> order;
    for (const Row& row : m_rows)
        order.append(row.id);
    order.insert(to > from ? to - 1 : to, order.takeAt(from));
    saveWhenLeased(
        [order](ModelContext& own) -> Result<bool> {
            QList<std::shared_ptr<Folder>> folders;
            for (const QUuid& id : order)
                folders.append(ClipQueries::liveFolder(own, id));
            return numberInOrder(folders);
        },
        [this](bool) { reload(); });
}

void ManageFolders::askDeletion(int row)
{
    if (!canDelete() || row < 0 || row >= m_rows.size())
        return;
    setPendingDeletion(m_rows[row].id);
}

QString ManageFolders::pendingDeletionName() const
{
    if (!m_pendingDeletionID)
        return {};
    for (const Row& row : m_rows) {
        if (row.id == *m_pendingDeletionID)
            return row.name;
    }
    return {};
}

void ManageFolders::cancelDeletion()
{
    setPendingDeletion(std::nullopt);
}

void ManageFolders::confirmDeletion()
{
    const std::optional<QUuid> id = m_pendingDeletionID;
    setPendingDeletion(std::nullopt);
    if (!id)
        return;
    const QUuid doomedID = *id;
    saveWhenLeased(
        [doomedID, images = m_images](ModelContext& own) -> Result<bool> {
            // Looked up only now: the folder may have gone while we waited.
            const std::shared_ptr<Folder> folder = ClipQueries::liveFolder(own, doomedID);
            if (!folder)
                return false;
            ClipLocalStore store(own, images);
            const Status removed = FolderDeletion::remove({folder}, store, false);
            if (!removed)
                return removed.error();
            return true;
        },
        [this](bool) { reload(); });
}

void ManageFolders::setSmartFolderVisible(const QString& raw, bool visible)
{
    const std::optional<SmartFolder> smart = smartFolderFromRawValue(raw);
    if (!smart)
        return;
    QSet<SmartFolder> hidden = SmartFolderVisibility::hidden(hiddenSmartRaw());
    if (visible)
        hidden.remove(*smart);
    else
        hidden.insert(*smart);
    m_defaults.setString(SmartFolderVisibility::storageKey, SmartFolderVisibility::raw(hidden));
}

void ManageFolders::dismissSaveFailure()
{
    setSaveFailed(false);
}

ManageFolders::Listing ManageFolders::list(ModelContext& context)
{
    Listing listing;
    for (const auto& folder : Folder::live(context)) {
        FetchDescriptor<ClipCard> inFolder;
        inFolder.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
        const Result<qint64> count = context.fetchCount(inFolder);
        listing.folders.append({folder->id(), folder->name(), count ? int(*count) : 0});
    }
    listing.recentsCount = SmartFolderOrdering::cardCount(SmartFolder::recents, context);
    listing.imagesCount = SmartFolderOrdering::cardCount(SmartFolder::images, context);
    return listing;
}

void ManageFolders::reload()
{
    const ModelConfiguration configuration = m_context->configuration();
    // A store in memory is seen only through its own context; one on disk is read where the
    // window does not wait for it.
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        show(list(*m_context));
        return;
    }
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    readInBackground(this, configuration);
}

QCoro::Task<void> ManageFolders::readInBackground(QPointer<ManageFolders> self,
                                                  ModelConfiguration configuration)
{
    self->m_reading = true;
    std::optional<Listing> listing;
    // A save made while the store was read may be missing from what was read: read again.
    do {
        self->m_readAgain = false;
        auto reading = ClipboardCapture::inBackground([configuration]() -> std::optional<Listing> {
            auto reader = ClipStore::threadReadingContext(configuration);
            if (!reader) {
                qCWarning(log::store) << "folders not read:" << reader.error().message;
                return std::nullopt;
            }
            return list(**reader);
        });
        listing = co_await reading;
        if (!self)
            co_return;
    } while (self->m_readAgain);
    self->m_reading = false;
    // A failed read leaves the rows as they were.
    if (listing)
        self->show(*listing);
}

void ManageFolders::show(const Listing& listing)
{
    QHash<QUuid, Row> previous;
    for (const Row& row : m_rows)
        previous.insert(row.id, row);
    QList<Row> rows;
    for (const auto& folder : listing.folders) {
        Row row;
        row.id = folder.id;
        row.name = folder.name;
        row.clipCount = folder.clipCount;
        if (const auto it = previous.constFind(folder.id); it != previous.cend()) {
            row.draft = it->draft;
            row.draftBase = it->draftBase;
            row.editing = it->editing;
            if (row.draftBase != folder.name)
                adoptStoredName(row);
        } else {
            row.draft = folder.name;
            row.draftBase = folder.name;
        }
        rows.append(row);
    }

    const auto ids = [](const QList<Row>& list) {
        QList<QUuid> out;
        for (const Row& row : list)
            out.append(row.id);
        return out;
    };
    if (ids(rows) == ids(m_rows)) {
        // The same folders in the same order: update in place, so a field being edited
        // keeps its focus.
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    m_recentsCount = listing.recentsCount;
    m_imagesCount = listing.imagesCount;
    emit countsChanged();
}

void ManageFolders::saveEnded()
{
    --m_pendingSaves;
    if (m_deleteWhenSaved && m_pendingSaves == 0)
        deleteLater();
}

void ManageFolders::deleteWhenSaved()
{
    m_deleteWhenSaved = true;
    if (m_pendingSaves == 0)
        deleteLater();
}

void ManageFolders::saveWhenLeased(Change change, Done done)
{
    ++m_pendingSaves;
    runSave(this, std::move(change), std::move(done));
}

QCoro::Task<void> ManageFolders::runSave(QPointer<ManageFolders> self, Change change, Done done)
{
    // Waited for and written where the window waits on neither the lease nor the disk: a
    // folder's deletion marks every card of it. The change and its save run without a
    // pause, so no other change slips in between.
    ModelContext& context = *self->m_context;
    auto writing = userWriteApart<bool>(self, context, [change](ModelContext& own) -> Result<bool> {
        const Result<bool> changed = change(own);
        if (!changed || !*changed)
            return changed;
        const Status written = own.save();
        if (!written)
            return written.error();
        return true;
    });
    const Result<bool> saved = co_await writing;
    if (!self)
        co_return;
    const auto ended = qScopeGuard([self] {
        if (self)
            self->saveEnded();
    });
    if (!saved) {
        // A store in memory is written through our context, which holds nothing but this
        // change: rolling back is putting it back. A write apart left it untouched.
        self->m_context->rollback();
        self->setSaveFailed(true);
    }
    done(saved && *saved);
}

void ManageFolders::setSaveFailed(bool failed)
{
    if (m_saveFailed == failed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged();
}

void ManageFolders::setPendingDeletion(const std::optional<QUuid>& id)
{
    if (m_pendingDeletionID == id)
        return;
    m_pendingDeletionID = id;
    emit pendingDeletionChanged();
}

void ManageFolders::adoptStoredName(Row& row)
{
    const QString stored = row.name;
    // An edit in progress keeps the user's text; its commit compares with the new name.
    if (row.editing && row.draft != row.draftBase) {
        row.draftBase = stored;
        return;
    }
    row.draft = stored;
    row.draftBase = stored;
}

void ManageFolders::emitRowChanged(int row)
{
    emit dataChanged(index(row), index(row));
}

} // namespace pinora
