#pragma once

#include "ModelKey.h"
#include "PersistentIdentifier.h"
#include "Result.h"
#include "SqlValue.h"

#include <functional>
#include <memory>
#include <vector>

namespace pinora {

class ModelContext;

// The base of the store's model objects. A context keeps one object per record; the
// object holds the record's values, loads the ones a fetch left out on first read,
// remembers which properties changed since the last save and what they were, and tells
// its observers about every write.
//
// Objects are always owned by std::shared_ptr (make them with std::make_shared): a
// context holds the ones with unsaved changes, callers hold the rest.
class ModelObject : public std::enable_shared_from_this<ModelObject> {
public:
    virtual ~ModelObject();
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    Entity entity() const { return m_entity; }
    PersistentIdentifier persistentModelID() const { return {m_entity, m_row}; }

    // The context the object is registered with; none before insertion, after removal
    // from an unsaved insertion, after a saved deletion and once the context is gone.
    ModelContext* modelContext() const { return m_context; }
    // Deleted from its context (the deletion may not be saved yet).
    bool isDeleted() const { return m_deleted; }
    // In a context and not deleted from it.
    bool isAttached() const { return m_context != nullptr && !m_deleted; }
    // The record was removed from the store behind this context's back (by another
    // connection or process): its values that had not loaded cannot load any more, and
    // reading them gives the schema's defaults, not stored data. A save that changes it
    // fails.
    bool isGone() const { return m_gone; }

    // Loads every value a fetch left out. Fails with PersistenceError::recordGone when the
    // record has vanished, or with the store's error when the read failed; the values that
    // did not load are then not stored data (a later read tries again after a failure).
    // Reading a property loads the same way and logs such a failure.
    Status load() const;

    // Held in memory, loaded or written: reading it asks nothing of the store.
    bool isLoaded(int property) const { return (m_loaded & bit(property)) != 0; }

    // Written since the last save or rollback (a write of an equal value counts).
    bool hasChanges() const { return m_changed != 0; }
    bool hasChanged(int property) const { return (m_changed & bit(property)) != 0; }

    // Called after every write of a stored property with the property's index.
    using Observer = std::function<void(int property)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

protected:
    ModelObject(Entity entity, int propertyCount, bool loaded);

    static quint32 bit(int property) { return quint32(1) << property; }
    quint32 allProperties() const { return (quint32(1) << m_propertyCount) - 1; }

    // Loads the values a fetch left out, when `property` is one of them. Bulky values
    // (a card's content and representations) load only when they themselves are read.
    void ensureLoaded(int property) const;
    void ensureAllLoaded() const;
    // Bookkeeping around a write: the committed value is kept for rollback on the first
    // write since the last save, and observers hear of every write.
    void willChange(int property);
    void didChange(int property);

    // Store-facing access to one property by index, used by the context.
    virtual SqlValue storedValue(int property) const = 0;
    virtual void adoptStoredValue(int property, SqlValue&& value) = 0;
    virtual void keepCommitted(int property) = 0;
    virtual void restoreCommitted(int property) = 0;
    virtual void dropCommitted() = 0;

    // Text as the store can keep it: UTF-8 carries no lone UTF-16 surrogate, so each
    // becomes U+FFFD when set, and the object holds what the store will hold.
    static void makeStorable(QString& text);
    static void makeStorable(std::optional<QString>& text)
    {
        if (text)
            makeStorable(*text);
    }
    template <typename T> static void makeStorable(T&) {}

private:
    friend class ModelContext;

    // Loads the missing values among `wanted`, and the missing ones that are not bulky.
    Status loadMissing(quint32 wanted) const;
    void commitChanges();
    void rollbackChanges();
    static qint64 temporaryRow();

    Entity m_entity;
    int m_propertyCount;
    mutable quint32 m_loaded;
    quint32 m_changed = 0;
    quint32 m_committedLoaded = 0;
    qint64 m_row;
    ModelContext* m_context = nullptr;
    bool m_deleted = false;
    bool m_gone = false;
    bool m_inserted = false;
    bool m_listedAsChanged = false;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserver = 1;
};

// A to-one relationship as stored: the related object once known in memory, otherwise
// the related row as read from the store (0 when there is none).
struct ModelLink {
    std::shared_ptr<ModelObject> object;
    qint64 row = 0;
};

template <> struct SqlColumn<ModelLink> {
    static SqlValue toSql(const ModelLink& link)
    {
        const qint64 row = link.object ? link.object->persistentModelID().row : link.row;
        return row > 0 ? SqlValue(row) : SqlValue(nullptr);
    }
    static ModelLink fromSql(SqlValue&& v)
    {
        return {nullptr, SqlColumn<qint64>::fromSql(std::move(v))};
    }
};

// The typed half of a model object: its row of values and the copy kept for rollback.
template <typename Row> class StoredObject : public ModelObject {
public:
    // All stored values, loading whatever a fetch left out.
    const Row& values() const
    {
        ensureAllLoaded();
        return m_values;
    }

protected:
    StoredObject(Entity entity, bool loaded) : ModelObject(entity, int(fieldCount()), loaded) {}

    template <typename T> const T& get(const ModelKey<Row, T>& key) const
    {
        ensureLoaded(key.index);
        return m_values.*key.member;
    }

    template <typename T, typename V> void set(const ModelKey<Row, T>& key, V&& value)
    {
        T stored(std::forward<V>(value));
        makeStorable(stored);
        willChange(key.index);
        m_values.*key.member = std::move(stored);
        didChange(key.index);
    }

    // Direct access for members that cache what they resolved (no change is recorded).
    Row& rawValues() const { return m_values; }

private:
    SqlValue storedValue(int property) const override
    {
        SqlValue out;
        visitField(m_values, property, [&out](const auto& field) {
            out = SqlColumn<std::remove_cvref_t<decltype(field)>>::toSql(field);
        });
        return out;
    }
    void adoptStoredValue(int property, SqlValue&& value) override
    {
        visitField(m_values, property, [&value](auto& field) {
            field = SqlColumn<std::remove_cvref_t<decltype(field)>>::fromSql(std::move(value));
        });
    }
    void keepCommitted(int property) override
    {
        if (!m_committed)
            m_committed = std::make_unique<Row>();
        copyField(*m_committed, m_values, property);
    }
    void restoreCommitted(int property) override
    {
        if (m_committed)
            copyField(m_values, *m_committed, property);
    }
    void dropCommitted() override { m_committed.reset(); }

    static void copyField(Row& to, const Row& from, int property)
    {
        copyField(to, from, property, std::make_index_sequence<fieldCount()>{});
    }
    template <std::size_t... I>
    static void copyField(Row& to, const Row& from, int property, std::index_sequence<I...>)
    {
        constexpr auto& fields = RowFields<Row>::fields;
        (void)((property == int(I) ? (to.*std::get<I>(fields) = from.*std::get<I>(fields), true)
                                   : false) ||
               ...);
    }
    static constexpr std::size_t fieldCount()
    {
        return std::tuple_size_v<std::remove_cvref_t<decltype(RowFields<Row>::fields)>>;
    }

    mutable Row m_values;
    std::unique_ptr<Row> m_committed;
};

} // namespace pinora
