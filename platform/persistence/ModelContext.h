#pragma once

#include "FetchDescriptor.h"
#include "ModelContainer.h"
#include "ModelObject.h"
#include "Result.h"
#include "SavedChanges.h"
#include "StoredCard.h"
#include "StoredFolder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <array>
#include <memory>

namespace pinora {

class SqliteQuery;

// A unit of work over a container's store. It keeps one object per record (an identity
// map), tracks which properties of which objects changed, and writes inserts, updates
// and deletions in one transaction when saved. Nothing is saved unless save() is called.
//
// Deleting a folder deletes every card whose folder it is, in the context at once and
// in the store on save (also cards of that folder saved meanwhile by another process).
//
// A context belongs to the thread that opened its container.
class ModelContext : public QObject {
    Q_OBJECT
public:
    explicit ModelContext(std::shared_ptr<ModelContainer> container, QObject* parent = nullptr);
    ~ModelContext() override;

    const std::shared_ptr<ModelContainer>& container() const { return m_container; }
    const ModelConfiguration& configuration() const { return m_container->configuration(); }

    // Adds a new object (a card's folder that is in no context comes with it). Inserting
    // an object deleted in this context, before the deletion is saved, undoes the deletion.
    // An object of another context is refused with PersistenceError::foreignObject, and
    // every save fails with that error until rollback(), so that a caller who did not look
    // is not told the object was saved.
    Status insert(const std::shared_ptr<ModelObject>& object);
    // Deletes an object; an unsaved insertion simply leaves the context.
    void remove(const std::shared_ptr<ModelObject>& object);

    // Writes every change in one transaction. On failure nothing of it reaches the store
    // and the context keeps its changes as they were, ready for another save or a
    // rollback. Emits didSave after a save that wrote something. Changes to a record that
    // another connection removed fail with PersistenceError::recordGone (the object then
    // reports isGone()).
    Status save();
    // Forgets every unsaved change: inserted objects leave the context, changed ones get
    // their saved values back, deleted ones come back, a refused insertion is forgotten.
    void rollback();

    bool hasChanges() const;
    QList<std::shared_ptr<ModelObject>> insertedModels() const { return m_inserted; }
    // Saved objects with unsaved changes (not inserted ones, not deleted ones).
    QList<std::shared_ptr<ModelObject>> changedModels() const;
    QList<std::shared_ptr<ModelObject>> deletedModels() const { return m_deleted; }
    // Moves on whenever what the context holds unsaved may have changed: an insertion, a
    // removal, a change to one of its objects, a save or a rollback. Something worked out
    // from the unsaved objects stays true while it stands still.
    quint64 pendingRevision() const { return m_pendingRevision; }

    // The object this context holds for the record, if it holds one.
    std::shared_ptr<ModelObject> registeredModel(const PersistentIdentifier& id) const;
    template <typename Model>
    std::shared_ptr<Model> registeredModel(const PersistentIdentifier& id) const
    {
        return std::dynamic_pointer_cast<Model>(registeredModel(id));
    }

    template <typename Model>
    Result<QList<std::shared_ptr<Model>>> fetch(const FetchDescriptor<Model>& descriptor)
    {
        auto objects = run(plan(descriptor));
        if (!objects)
            return objects.error();
        QList<std::shared_ptr<Model>> out;
        out.reserve(objects->size());
        for (auto& object : *objects)
            out.append(std::static_pointer_cast<Model>(std::move(object)));
        return out;
    }

    // The number of objects fetch() would return.
    template <typename Model> Result<qint64> fetchCount(const FetchDescriptor<Model>& descriptor)
    {
        auto fetchPlan = plan(descriptor);
        fetchPlan.load = 0;
        return count(fetchPlan);
    }

    // The stored size in bytes of a card's body property (its content or its
    // representations), told without reading the body: 0 when it has none. Nothing for an
    // object that is not stored, or no longer.
    Result<std::optional<qint64>> storedBodyBytes(const ModelObject& object, int property);

signals:
    void didSave(const pinora::SavedChanges& changes);

private:
    friend class ModelObject;
    friend class StoredCard;
    friend class StoredFolder;

    struct FetchPlan {
        Entity entity = Entity::card;
        const char* table = "";
        const char* const* columns = nullptr;
        int columnCount = 0;
        QString where;
        std::vector<SqlValue> params;
        QList<std::pair<int, bool>> sort;
        std::optional<qint64> limit;
        qint64 offset = 0;
        quint32 load = 0;
        bool includePendingChanges = false;
        std::function<bool(const ModelObject&)> matches;
    };

    template <typename Model> static FetchPlan plan(const FetchDescriptor<Model>& d)
    {
        using Row = typename Model::Row;
        FetchPlan p;
        p.entity = Model::entity;
        p.table = RowFields<Row>::table;
        p.columns = RowFields<Row>::columns.data();
        p.columnCount = int(RowFields<Row>::columns.size());
        if (d.predicate) {
            p.where = d.predicate->sql;
            p.params = d.predicate->params;
            p.matches = [test = d.predicate->test](const ModelObject& o) {
                return test(static_cast<const StoredObject<Row>&>(o).values());
            };
        }
        for (const auto& s : d.sortBy) {
            p.sort.append({s.index, s.ascending});
            p.load |= quint32(1) << s.index;
        }
        if (d.propertiesToFetch.isEmpty())
            p.load = (quint32(1) << p.columnCount) - 1;
        for (int index : d.propertiesToFetch)
            p.load |= quint32(1) << index;
        p.limit = d.limit;
        p.offset = d.offset;
        p.includePendingChanges = d.includePendingChanges;
        return p;
    }

    Result<QList<std::shared_ptr<ModelObject>>> run(const FetchPlan& plan);
    Result<qint64> count(const FetchPlan& plan);
    bool needsMerge(const FetchPlan& plan) const;
    // Appends the values of the window's placeholders to `params`.
    QString selectSql(const FetchPlan& plan, bool merge, std::vector<SqlValue>& params) const;
    void mergePending(const FetchPlan& plan, QList<std::shared_ptr<ModelObject>>& objects) const;

    std::shared_ptr<ModelObject> lookup(Entity entity, qint64 row) const;
    std::shared_ptr<ModelObject> materialize(Entity entity, qint64 row);
    void adoptRow(ModelObject& object, const SqliteQuery& query, quint32 columns,
                  int firstColumn) const;
    void cascade(const StoredFolder& folder);
    Status writeChanges(QList<qint64>& cascadedCards);
    void detach(ModelObject& object);

    // Called by model objects.
    void forget(ModelObject* object);
    // Lets the values of folders another context saved load again from the store.
    void forgetStoredValues(const QList<PersistentIdentifier>& updated, bool cardsToo);
    void noteChanged(ModelObject& object);
    void notePendingChange() { ++m_pendingRevision; }
    // Loads the object's missing values among `wanted`, and its missing ones that are not
    // bulky; marks the object gone when its record is.
    Status faultIn(ModelObject& object, quint32 wanted);
    // Loads the folder link of registered cards that do not hold it yet, and nothing else.
    void loadFolderLinks();
    std::shared_ptr<StoredFolder> resolveFolder(qint64 row);
    QList<std::shared_ptr<StoredCard>> cardsIn(const StoredFolder& folder);

    std::shared_ptr<ModelContainer> m_container;
    std::array<QHash<qint64, std::weak_ptr<ModelObject>>, 2> m_registered;
    QList<std::shared_ptr<ModelObject>> m_inserted;
    QList<std::shared_ptr<ModelObject>> m_changed;
    QList<std::shared_ptr<ModelObject>> m_deleted;
    // Cards among m_deleted that only go with their removed folder.
    QSet<const ModelObject*> m_cascaded;
    std::optional<Error> m_refusedInsertion;
    quint64 m_pendingRevision = 0;
};

} // namespace pinora
