/*
 * Keeps at most one live object per stored folder or card in a context and moves values between
 * those objects and a SQLite database. Reads run through query(), which hands rows to
 * materialize() and adoptRow(), so a row met twice yields the same object and values already held
 * win over the store's. Which properties are meant is passed around as a 32-bit mask, bit i
 * standing for property i. Stored objects are registered weakly, while inserted, changed and
 * deleted ones are held strongly in three lists until save() writes them in one transaction or
 * rollback() drops them. A finished save is announced, so that other contexts can give up values
 * that went stale.
 */
#include "ModelContext.h"

#include "GuiThreadGuard.h"
#include "Log.h"
#include "PersistenceError.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"

#include <QSet>

#include <algorithm>

namespace pinora {

namespace {
// Picks the element of m_registered for an entity. Each table numbers its own rows, so folder 3
// and card 3 must not share a map.
int slot(Entity entity)
{
    return entity == Entity::folder ? 0 : 1;
}

const char* tableOf(Entity entity)
{
    return entity == Entity::folder ? RowFields<FolderRow>::table : RowFields<CardRow>::table;
}

// A column's position in this array is also its property index and its bit number in the masks, so
// the three have to stay in step.
const char* const* columnsOf(Entity entity)
{
    return entity == Entity::folder ? RowFields<FolderRow>::columns.data()
                                    : RowFields<CardRow>::columns.data();
}

int columnCountOf(Entity entity)
{
    return entity == Entity::folder ? int(RowFields<FolderRow>::columns.size())
                                    : int(RowFields<CardRow>::columns.size());
}

// Puts a comma before each name, so the result fits only behind a first column such as "SELECT
// pk"; a mask of 0 adds nothing. Names come in ascending bit order, which adoptRow() counts on:
// mask 0b101 gives column 0, then column 2.
QString columnList(Entity entity, quint32 columns)
{
    QString out;
    for (int i = 0; i < columnCountOf(entity); ++i) {
        if (columns & (quint32(1) << i))
            out += QStringLiteral(", ") + QLatin1String(columnsOf(entity)[i]);
    }
    return out;
}

// The table of card bodies, keyed by the card's pk.
const char* const bodyTable = "ClipCardBody";

// Values too large to read along with a record's others: they load when read themselves.
quint32 bulkyColumns(Entity entity)
{
    // With an empty mask, isBodyColumn() is false for each folder column, so the loading and
    // saving code needs no special case for folders.
    if (entity == Entity::folder)
        return 0;
    return (quint32(1) << CardKey::content.index) |
           (quint32(1) << CardKey::representationsData.index);
}

// One mask decides both which values load late and which are kept in the table of bodies.
bool isBodyColumn(Entity entity, int column)
{
    return (bulkyColumns(entity) & (quint32(1) << column)) != 0;
}

// Where a record's values are read: a card's body comes from the table of bodies, joined on
// the card's pk. SQLite leaves the join out where no column of the body is asked for.
QString sourceOf(Entity entity)
{
    if (entity == Entity::folder)
        return QLatin1String(RowFields<FolderRow>::table);
    // LEFT keeps a card without a body row in the result, with NULL for its body columns. USING
    // (pk) lets the statements name plain "pk" although both tables have that column.
    return QLatin1String(RowFields<CardRow>::table) +
           QStringLiteral(" LEFT JOIN ") + QLatin1String(bodyTable) + QStringLiteral(" USING (pk)");
}

qsizetype sqlValueBytes(const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return text->size();
    if (const auto* bytes = std::get_if<QByteArray>(&value))
        return bytes->size();
    // Whatever is neither text nor a byte array counts as 0.
    return 0;
}

// Packs the rows into one JSON array for json_each(), so a list of any length takes a single
// parameter and the statement's text stays the same.
QString jsonRows(const QList<qint64>& rows)
{
    std::vector<SqlValue> values(rows.begin(), rows.end());
    return sqlJsonArray(values);
}

// Runs one statement with its parameters and hands each row to `onRow`.
template <typename OnRow>
Status query(SqliteConnection& connection, const QString& sql, const std::vector<SqlValue>& params,
             OnRow&& onRow)
{
    auto statement = connection.prepare(sql);
    if (!statement)
        return statement.error();
    // Must not outlive the prepared statement it steps, so both live in this one call.
    SqliteQuery q(connection, *statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers its parameters from 1: params[0] goes to the first question mark.
        if (auto status = q.bind(int(i) + 1, params[i]); !status)
            return status;
    }
    for (;;) {
        auto row = q.next();
        if (!row)
            return row.error();
        // The end of the rows is a success even if `onRow` never ran. A caller that needs a row
        // has to notice its absence itself, as faultIn() does with `found`.
        if (!*row)
            return {};
        // Runs while the statement is still being stepped; what `onRow` returns is ignored, so it
        // cannot end the loop early.
        onRow(q);
    }
}

// For statements whose rows, if there are any, don't matter. The statement still has to be stepped
// to take effect, which query() does.
Status execute(SqliteConnection& connection, const QString& sql,
               const std::vector<SqlValue>& params)
{
    return query(connection, sql, params, [](const SqliteQuery&) {});
}
} // namespace

ModelContext::ModelContext(std::shared_ptr<ModelContainer> container, QObject* parent)
    : QObject(parent), m_container(std::move(container))
{
    // The signal reaches each context in the process, the saver included. Naming `this` as
    // receiver ends the connection when the context is destroyed.
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            [this](ModelContext* saver, const SavedChanges& changes) {
                if (saver != this)
                    forgetStoredValues(changes.updated,
                                       changes.connection != quintptr(m_container.get()));
            });
}

void ModelContext::forgetStoredValues(const QList<PersistentIdentifier>& updated, bool cardsToo)
{
    // Another context wrote these folders: the values held here without changes of our own
    // would otherwise win over the store's for as long as the objects live (a folder renamed
    // in the folder manager kept its old name everywhere else). They load again on their
    // next read; our own unsaved changes stay. Cards of a context on the same connection
    // are left as they are: their order and moves are worked out on the values a context
    // holds while another writes. Cards another connection wrote (a pulled page saved in
    // the background) load again like folders: nothing here had a part in that write.
    for (const PersistentIdentifier& id : updated) {
        if (id.isTemporary() || (id.entity != Entity::folder && !cardsToo))
            continue;
        if (const auto object = lookup(id.entity, id.row))
            object->m_loaded &= object->m_changed;
    }
}

ModelContext::~ModelContext()
{
    // Objects can outlive the context, since registration does not own them; their pointers back
    // to it must not dangle.
    for (auto& registered : m_registered) {
        for (const auto& weak : std::as_const(registered)) {
            if (auto object = weak.lock())
                object->m_context = nullptr;
        }
    }
    // Inserted objects are not registered before they are saved, so the registry alone would miss
    // them.
    for (const auto* list : {&m_inserted, &m_changed, &m_deleted}) {
        for (const auto& object : *list)
            object->m_context = nullptr;
    }
}

// ---- registration -----------------------------------------------------------------------

Status ModelContext::insert(const std::shared_ptr<ModelObject>& object)
{
    if (!object)
        return {};
    notePendingChange();
    if (object->m_context == this) {
        // Inserting an object again after remove() takes back the removal, for this object only:
        // cards that went along with a folder each need their own insert. An object that is
        // already here and not deleted is left as it is.
        if (object->m_deleted && !object->m_inserted) {
            object->m_deleted = false;
            m_deleted.removeOne(object);
        }
        return {};
    }
    if (object->m_context) {
        const Error refused = PersistenceError::make(
            PersistenceError::foreignObject,
            QStringLiteral("an object of another context cannot be inserted"));
        // Remembered so that a caller who ignores the result still learns of it: each save()
        // returns this error until rollback() clears it.
        m_refusedInsertion = refused;
        return refused;
    }
    // A record deleted and saved before comes back as a new record.
    object->m_loaded = object->allProperties();
    // A positive row is that of a former record. The temporary one marks the object as not stored,
    // and save() replaces it with the row SQLite assigns. The full mask set above keeps reads from
    // asking the store for a record it does not have.
    if (object->m_row > 0)
        object->m_row = ModelObject::temporaryRow();
    object->m_context = this;
    object->m_deleted = false;
    object->m_inserted = true;
    m_inserted.append(object);
    if (object->entity() == Entity::card) {
        const auto& link = static_cast<const StoredCard&>(*object).rawValues().folder;
        // A card brings its folder along if that folder belongs to no context yet; otherwise the
        // link would name a folder that has no row when the card is written.
        if (link.object && !link.object->m_context)
            return insert(link.object);
    }
    return {};
}

void ModelContext::remove(const std::shared_ptr<ModelObject>& object)
{
    // Null, an object of another context and one already removed are ignored, so cascade() may
    // pass cards that were removed before.
    if (!object || object->m_context != this || object->m_deleted)
        return;
    notePendingChange();
    object->m_deleted = true;
    // An object that was never saved has nothing to delete in the store and leaves the context at
    // once. A stored one waits in m_deleted, still attached, until save() or rollback().
    if (object->m_inserted) {
        object->m_inserted = false;
        object->m_context = nullptr;
        m_inserted.removeOne(object);
    } else {
        m_deleted.append(object);
    }
    if (object->entity() == Entity::folder)
        cascade(static_cast<const StoredFolder&>(*object));
}

// Marks the folder's cards as deleted in memory, so that fetches leave them out before anything is
// saved. Which of them really leave the store is settled in writeChanges().
void ModelContext::cascade(const StoredFolder& folder)
{
    // Hold the cards found so that they stay registered while we look at them.
    const QList<std::shared_ptr<StoredCard>> cards = cardsIn(folder);
    for (const auto& card : cards) {
        // An unsaved card is dropped here altogether and keeps its temporary row, which is why the
        // test below asks for a positive one.
        remove(card);
        // Unless this context moved the card itself, the store's link decides when the
        // removal is saved: another process may still move the card away until then.
        if (card->m_deleted && card->m_row > 0 && !card->hasChanged(CardKey::folder.index))
            m_cascaded.insert(card.get());
    }
}

void ModelContext::forget(ModelObject* object)
{
    auto& registered = m_registered[slot(object->entity())];
    auto it = registered.find(object->m_row);
    // Only an expired entry may go: materialize() can have registered a new object for the same
    // row in the meantime, and erasing that one would allow a second object for the row.
    if (it != registered.end() && it->expired())
        registered.erase(it);
}

// Inserted objects are skipped because INSERT writes their current values anyway. The flag keeps
// an object edited several times from being listed, and so updated, more than once.
void ModelContext::noteChanged(ModelObject& object)
{
    if (object.m_inserted || object.m_listedAsChanged)
        return;
    object.m_listedAsChanged = true;
    // The list owns the object, so an edit survives until save() or rollback() even if nobody else
    // holds the object. It must therefore be owned by a shared_ptr already.
    m_changed.append(object.shared_from_this());
}

// Removes the entry by row number, so the object must still carry the row it was registered under.
void ModelContext::detach(ModelObject& object)
{
    m_registered[slot(object.entity())].remove(object.m_row);
    object.m_context = nullptr;
}

bool ModelContext::hasChanges() const
{
    if (!m_inserted.isEmpty() || !m_deleted.isEmpty())
        return true;
    // Being listed is not enough, as an entry may have no changes left; each one is asked.
    return std::any_of(m_changed.begin(), m_changed.end(),
                       [](const auto& object) { return object->hasChanges(); });
}

// Objects marked as deleted are left out, so an edit followed by remove() counts as a removal
// only.
QList<std::shared_ptr<ModelObject>> ModelContext::changedModels() const
{
    QList<std::shared_ptr<ModelObject>> out;
    for (const auto& object : m_changed) {
        if (object->hasChanges() && !object->m_deleted)
            out.append(object);
    }
    return out;
}

std::shared_ptr<ModelObject> ModelContext::registeredModel(const PersistentIdentifier& id) const
{
    // Temporary ids belong to unsaved objects, which are found in m_inserted and not in the
    // registry.
    if (id.isTemporary()) {
        for (const auto& object : m_inserted) {
            if (object->persistentModelID() == id)
                return object;
        }
        return nullptr;
    }
    return lookup(id.entity, id.row);
}

std::shared_ptr<ModelObject> ModelContext::lookup(Entity entity, qint64 row) const
{
    // An unknown row gives an empty weak pointer, so it ends in null just like a row whose object
    // has died.
    return m_registered[slot(entity)].value(row).lock();
}

// Returns the live object of a row or registers a new one with no values loaded. The registry
// holds it weakly: a caller that lets go of the result loses the object and whatever was read into
// it.
std::shared_ptr<ModelObject> ModelContext::materialize(Entity entity, qint64 row)
{
    if (auto existing = lookup(entity, row))
        return existing;
    const Schema& schema = m_container->schema();
    std::shared_ptr<ModelObject> object;
    // The schema may supply its own classes. The static casts in resolveFolder() and cardsIn()
    // rely on these deriving from StoredFolder and StoredCard.
    if (entity == Entity::folder)
        object = schema.makeFolder ? schema.makeFolder() : std::make_shared<StoredFolder>();
    else
        object = schema.makeCard ? schema.makeCard() : std::make_shared<StoredCard>();
    object->m_row = row;
    object->m_loaded = 0;
    object->m_context = this;
    m_registered[slot(entity)].insert(row, object);
    return object;
}

// Expects a row that selects exactly `columns`, in ascending bit order, from `firstColumn` on;
// callers pass 1 because pk comes first. With columns 0b1010, property 1 is read from result
// column 1 and property 3 from result column 2.
void ModelContext::adoptRow(ModelObject& object, const SqliteQuery& q, quint32 columns,
                            int firstColumn) const
{
    int column = firstColumn;
    for (int i = 0; i < object.m_propertyCount; ++i) {
        const quint32 b = quint32(1) << i;
        if ((columns & b) == 0)
            continue;
        // Values the context already holds (loaded or changed) win over the store's.
        if ((object.m_loaded & b) == 0) {
            SqlValue value = q.column(column);
            if (b & bulkyColumns(object.entity()))
                GuiThreadGuard::checkBodyRead(sqlValueBytes(value), columnsOf(object.entity())[i]);
            object.adoptStoredValue(i, std::move(value));
            object.m_loaded |= b;
        }
        // Advances for skipped values too: the row contains them whether or not they are taken.
        ++column;
    }
}

// ---- objects asking for data -------------------------------------------------------------

Status ModelContext::faultIn(ModelObject& object, quint32 wanted)
{
    // Reads the missing small values in one go, and a bulky one only if it is wanted. With four
    // properties, number 3 bulky, number 0 loaded and wanted 0b0010, missing is 0b1110 and columns
    // becomes 0b0110.
    const quint32 missing = object.allProperties() & ~object.m_loaded;
    const quint32 columns = missing & (wanted | ~bulkyColumns(object.entity()));
    const QString sql = QStringLiteral("SELECT pk") + columnList(object.entity(), columns) +
                        QStringLiteral(" FROM ") + sourceOf(object.entity()) +
                        QStringLiteral(" WHERE pk = ?");
    bool found = false;
    const auto status =
        query(m_container->connection(), sql, {SqlValue(object.m_row)}, [&](const SqliteQuery& q) {
            adoptRow(object, q, columns, 1);
            found = true;
        });
    if (!status)
        return status;
    // The pk itself was not found. A card that merely lacks a body does not end up here, because
    // the join still returns its row.
    if (!found) {
        object.m_gone = true;
        qCWarning(log::store) << "record" << tableOf(object.entity()) << object.m_row
                              << "no longer exists";
        return PersistenceError::make(PersistenceError::recordGone,
                                      QStringLiteral("record no longer exists"));
    }
    return {};
}

// Reads the folder link of each live card that lacks it with a single statement, where asking the
// cards one by one would cost a query each.
void ModelContext::loadFolderLinks()
{
    const quint32 link = quint32(1) << CardKey::folder.index;
    QHash<qint64, std::shared_ptr<ModelObject>> waiting;
    for (const auto& weak : std::as_const(m_registered[slot(Entity::card)])) {
        auto card = weak.lock();
        if (card && !card->m_deleted && !card->m_gone && (card->m_loaded & link) == 0)
            waiting.insert(card->m_row, std::move(card));
    }
    if (waiting.isEmpty())
        return;
    const auto status =
        query(m_container->connection(),
              QStringLiteral("SELECT pk, folder FROM ClipCard WHERE pk IN (SELECT value FROM "
                             "json_each(?))"),
              {SqlValue(jsonRows(waiting.keys()))}, [&](const SqliteQuery& q) {
                  // Taking each card out as its row arrives leaves in `waiting` just those the
                  // store has no row for.
                  if (auto card = waiting.take(q.columnInt(0)))
                      adoptRow(*card, q, link, 1);
              });
    // Has to return before the loop below: after a failed read the cards left over were not looked
    // up, and marking them as gone would be wrong.
    if (!status) {
        qCWarning(log::store) << "could not load folder links:" << status.error().message;
        return;
    }
    // The rest were removed by another connection.
    for (const auto& card : std::as_const(waiting))
        card->m_gone = true;
}

// Answers from the registry where it can. Null means that the row does not exist or that the read
// failed; only a failure is logged.
std::shared_ptr<StoredFolder> ModelContext::resolveFolder(qint64 row)
{
    if (auto known = lookup(Entity::folder, row))
        return std::static_pointer_cast<StoredFolder>(known);
    // Sets one bit per column: with three columns, (1 << 3) - 1 is 0b111.
    const quint32 all = (quint32(1) << columnCountOf(Entity::folder)) - 1;
    const QString sql = QStringLiteral("SELECT pk") + columnList(Entity::folder, all) +
                        QStringLiteral(" FROM Folder WHERE pk = ?");
    std::shared_ptr<ModelObject> folder;
    const auto status =
        query(m_container->connection(), sql, {SqlValue(row)}, [&](const SqliteQuery& q) {
            // Done inside the row callback, so that a row the store does not have leaves no object
            // registered.
            folder = materialize(Entity::folder, row);
            adoptRow(*folder, q, all, 1);
        });
    if (!status)
        qCWarning(log::store) << "could not load folder:" << status.error().message;
    return std::static_pointer_cast<StoredFolder>(folder);
}

QList<std::shared_ptr<StoredCard>> ModelContext::cardsIn(const StoredFolder& folder)
{
    // Holds the cards read so that they stay registered while we look at them.
    QList<std::shared_ptr<ModelObject>> held;
    QSet<const ModelObject*> inStore;
    bool storeRead = false;
    // Telling which cards the folder holds needs their links only; asking each card would
    // load its whole record, images included.
    loadFolderLinks();
    // An unsaved folder has no row that stored cards could name; its cards are found through the
    // links in memory alone.
    if (folder.m_row > 0) {
        const quint32 linkColumn = quint32(1) << CardKey::folder.index;
        const auto status =
            query(m_container->connection(),
                  QStringLiteral("SELECT pk, folder FROM ClipCard WHERE folder = ?"),
                  {SqlValue(folder.m_row)}, [&](const SqliteQuery& q) {
                      auto card = materialize(Entity::card, q.columnInt(0));
                      // A link the card already holds is kept, so it may disagree with the row
                      // just read. `inStore` records what the store says.
                      adoptRow(*card, q, linkColumn, 1);
                      inStore.insert(card.get());
                      held.append(std::move(card));
                  });
        // After a failed read `inStore` may be incomplete, so holds() then goes by the links in
        // memory.
        storeRead = status.ok();
        if (!status)
            qCWarning(log::store) << "could not list folder cards:" << status.error().message;
    }
    // A card's cached link may be out of date: another process can have moved it since it
    // was read. Only the context's own unsaved moves count over what the store holds.
    const auto holds = [&](const StoredCard& card) {
        // Example: a card was read with folder 2, and the store now files it under 5. It counts as
        // a card of 5 and not of 2, unless this context moved it itself, in which case its own
        // link decides.
        if (storeRead && !card.m_inserted && !card.hasChanged(CardKey::folder.index))
            return inStore.contains(&card);
        return card.isLinkedTo(folder);
    };
    QList<std::shared_ptr<StoredCard>> out;
    QSet<const ModelObject*> seen;
    const auto consider = [&](const std::shared_ptr<ModelObject>& object) {
        if (!object || object->m_deleted || seen.contains(object.get()))
            return;
        auto card = std::static_pointer_cast<StoredCard>(object);
        if (holds(*card)) {
            seen.insert(object.get());
            out.append(card);
        }
    };
    // Goes through the registry rather than `held`, because a card moved here without being saved
    // is not among the rows read. The cards in `held` are registered as well.
    for (const auto& weak : std::as_const(m_registered[slot(Entity::card)]))
        consider(weak.lock());
    for (const auto& object : std::as_const(m_inserted)) {
        if (object->entity() == Entity::card)
            consider(object);
    }
    return out;
}

// Tells the stored size of a body value without loading it. No value means that the property is
// not a body column, the object is unsaved or its record is gone; 0 covers a card that is stored
// but has nothing there.
Result<std::optional<qint64>> ModelContext::storedBodyBytes(const ModelObject& object,
                                                            int property)
{
    if (!isBodyColumn(object.entity(), property) || object.m_row <= 0)
        return std::optional<qint64>();
    SqliteConnection& connection = m_container->connection();
    auto bytes =
        connection.valueBytes(bodyTable, columnsOf(object.entity())[property], object.m_row);
    if (!bytes || bytes->has_value())
        return bytes;
    // No body there: a card without one, or no card any more.
    bool stored = false;
    const auto status = query(connection,
                              QStringLiteral("SELECT 1 FROM ") + QLatin1String(tableOf(object.entity())) +
                                  QStringLiteral(" WHERE pk = ?"),
                              {SqlValue(object.m_row)}, [&](const SqliteQuery&) { stored = true; });
    if (!status)
        return status.error();
    return stored ? std::optional<qint64>(0) : std::optional<qint64>();
}

// ---- fetching ---------------------------------------------------------------------------

bool ModelContext::needsMerge(const FetchPlan& plan) const
{
    // Pending objects of the other entity cannot affect the result. If none of the plan's own
    // entity matter, SQL alone answers the fetch, window and count included.
    const auto ofEntity = [&](const QList<std::shared_ptr<ModelObject>>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& o) { return o->entity() == plan.entity; });
    };
    // Counts even when the plan leaves pending changes out: the rows are still in the store, but
    // their objects must not be returned.
    if (ofEntity(m_deleted))
        return true;
    return plan.includePendingChanges && (ofEntity(m_inserted) || ofEntity(changedModels()));
}

// Appends the window's values to `params`, which must already hold those of plan.where, since the
// question marks are numbered in the order they appear in the text.
QString ModelContext::selectSql(const FetchPlan& plan, bool merge,
                                std::vector<SqlValue>& params) const
{
    QString sql = QStringLiteral("SELECT pk") + columnList(plan.entity, plan.load) +
                  QStringLiteral(" FROM ") + sourceOf(plan.entity);
    if (!plan.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + plan.where;
    if (!plan.sort.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ");
        for (int i = 0; i < plan.sort.size(); ++i) {
            if (i > 0)
                sql += QStringLiteral(", ");
            sql += QLatin1String(plan.columns[plan.sort[i].first]) +
                   (plan.sort[i].second ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        }
    }
    // The window is bound, not written into the text: the connection keeps every distinct
    // statement for its whole life, and paging would add one per page.
    if (merge) {
        // Objects of the context may drop out of the stored window; read enough rows to
        // fill it anyway and cut the window in memory.
        if (plan.limit) {
            // Each pending object can push out at most one row. With offset 20, limit 10 and 3
            // pending objects, 33 rows are read, so 30 remain even if three drop out. OFFSET is
            // not used here because a dropped row may lie before the window.
            const qint64 spare = m_inserted.size() + m_changed.size() + m_deleted.size();
            sql += QStringLiteral(" LIMIT ?");
            params.push_back(plan.offset + *plan.limit + spare);
        }
    } else if (plan.limit || plan.offset > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // SQLite accepts OFFSET only after a LIMIT; -1 stands for no limit.
        params.push_back(plan.limit ? *plan.limit : qint64(-1));
        params.push_back(plan.offset);
    }
    return sql;
}

Result<QList<std::shared_ptr<ModelObject>>> ModelContext::run(const FetchPlan& plan)
{
    QList<std::shared_ptr<ModelObject>> objects;
    // Answered here because SQLite would take a negative LIMIT as no limit at all.
    if (plan.limit && *plan.limit <= 0)
        return objects;
    const bool merge = needsMerge(plan);
    std::vector<SqlValue> params = plan.params;
    const QString sql = selectSql(plan, merge, params);
    const auto status = query(m_container->connection(), sql, params, [&](const SqliteQuery& q) {
        auto object = materialize(plan.entity, q.columnInt(0));
        adoptRow(*object, q, plan.load, 1);
        objects.append(std::move(object));
    });
    if (!status)
        return status.error();
    if (merge)
        mergePending(plan, objects);
    return objects;
}

// Takes the rows as SQL found them, drops those that no longer belong, adds pending objects that
// do, sorts again and only then cuts the window. Cutting earlier would count positions that the
// other steps still change.
void ModelContext::mergePending(const FetchPlan& plan,
                                QList<std::shared_ptr<ModelObject>>& objects) const
{
    const bool pending = plan.includePendingChanges;
    const auto stillMatches = [&](const ModelObject& o) {
        // SQL tested the stored values, so only an object with unsaved edits needs another test,
        // and only if pending changes count and the plan has a predicate.
        return !pending || !o.hasChanges() || !plan.matches || plan.matches(o);
    };
    QSet<const ModelObject*> present;
    objects.removeIf([&](const std::shared_ptr<ModelObject>& o) {
        const bool drop = o->m_deleted || !stillMatches(*o);
        // Remembers what stays, so that an edited object SQL has already returned is not added a
        // second time below.
        if (!drop)
            present.insert(o.get());
        return drop;
    });
    if (pending) {
        for (const auto* list : {&m_inserted, &m_changed}) {
            for (const auto& o : *list) {
                if (o->entity() != plan.entity || o->m_deleted || present.contains(o.get()) ||
                    (list == &m_changed && !o->hasChanges()))
                    continue;
                if (!plan.matches || plan.matches(*o)) {
                    present.insert(o.get());
                    objects.append(o);
                }
            }
        }
        // Added objects stand at the end until sorted, and stay there if the plan has no order.
        // The stable sort keeps ties in the order they had.
        if (!plan.sort.isEmpty()) {
            std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
                for (const auto& [index, ascending] : plan.sort) {
                    // The plan may sort by a property it does not load, so the value has to be
                    // fetched before it is compared.
                    a->ensureLoaded(index);
                    b->ensureLoaded(index);
                    const int c = compareSqlValues(a->storedValue(index), b->storedValue(index));
                    if (c != 0)
                        return ascending ? c < 0 : c > 0;
                }
                return false;
            });
        }
    }
    // An offset past the end gives an empty list. With 25 objects, offset 20 and limit 10, `from`
    // is 20 and `count` is min(10, 5) = 5.
    const qint64 from = std::min<qint64>(plan.offset, objects.size());
    const qint64 count =
        plan.limit ? std::min<qint64>(*plan.limit, objects.size() - from) : objects.size() - from;
    objects = objects.mid(from, count);
}

Result<qint64> ModelContext::count(const FetchPlan& plan)
{
    if (plan.limit && *plan.limit <= 0)
        return qint64(0);
    // Pending objects can only be judged in memory, so the count then costs a full fetch.
    if (needsMerge(plan)) {
        auto objects = run(plan);
        if (!objects)
            return objects.error();
        return qint64(objects->size());
    }
    qint64 total = 0;
    std::vector<SqlValue> params = plan.params;
    // Counting around the whole select makes the window apply: 25 matching rows with offset 20 and
    // limit 10 count as 5.
    const QString sql = QStringLiteral("SELECT count(*) FROM (") + selectSql(plan, false, params) +
                        QLatin1Char(')');
    const auto status = query(m_container->connection(), sql, params,
                              [&](const SqliteQuery& q) { total = q.columnInt(0); });
    if (!status)
        return status.error();
    return total;
}

// ---- saving ------------------------------------------------------------------------------

Status ModelContext::writeChanges(QList<qint64>& cascadedCards)
{
    // Runs inside the transaction that save() opened and returns at the first failure, leaving
    // ROLLBACK to save(). Inserts come first, then updates, then deletes; the pending lists
    // themselves are not altered here.
    SqliteConnection& connection = m_container->connection();
    // Folders first, so that cards inserted with them can name their rows.
    for (Entity entity : {Entity::folder, Entity::card}) {
        const int columns = columnCountOf(entity);
        QString names, marks;
        for (int i = 0; i < columns; ++i) {
            // The loop that collects the values skips the same columns, so that the nth value
            // meets the nth name.
            if (isBodyColumn(entity, i))
                continue;
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) +
                     QLatin1String(columnsOf(entity)[i]);
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        }
        const QString sql = QStringLiteral("INSERT INTO ") + QLatin1String(tableOf(entity)) +
                            QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks +
                            QStringLiteral(") RETURNING pk");
        // Names both columns listed in bulkyColumns(); a further body column would have to be
        // added here and to the values bound below. Each new card gets a body row, even an empty
        // one, which gives later updates a row to hit.
        const QString bodySql = QStringLiteral("INSERT INTO ") + QLatin1String(bodyTable) +
                                QStringLiteral(" (pk, content, representationsData) VALUES (?, ?, ?)");
        for (const auto& object : std::as_const(m_inserted)) {
            if (object->entity() != entity)
                continue;
            std::vector<SqlValue> values;
            values.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                if (!isBodyColumn(entity, i))
                    values.push_back(object->storedValue(i));
            }
            qint64 row = 0;
            if (auto status = query(connection, sql, values,
                                    [&](const SqliteQuery& q) { row = q.columnInt(0); });
                !status)
                return status;
            // Set before the transaction is committed; save() keeps the temporary row so that it
            // can put it back on failure.
            object->m_row = row;
            if (entity != Entity::card)
                continue;
            if (auto status = execute(connection, bodySql,
                                      {SqlValue(row),
                                       object->storedValue(CardKey::content.index),
                                       object->storedValue(CardKey::representationsData.index)});
                !status)
                return status;
        }
    }
    for (const auto& object : std::as_const(m_changed)) {
        // A card that only goes with its folder keeps its edits should another process have
        // moved it away meanwhile.
        const bool cascaded = m_cascaded.contains(object.get());
        // A record this context deletes itself needs no UPDATE first.
        if ((object->m_deleted && !cascaded) || !object->hasChanges())
            continue;
        // The record and the card's body are written apart, each only when it changed.
        for (const bool body : {false, true}) {
            QString assignments;
            std::vector<SqlValue> values;
            for (int i = 0; i < object->m_propertyCount; ++i) {
                // The first pass takes the record's own columns, the second those of the body. A
                // card with an edited link and edited content thus gets two statements, and one
                // with only its link edited gets one.
                if (!object->hasChanged(i) || isBodyColumn(object->entity(), i) != body)
                    continue;
                assignments += (values.empty() ? QString() : QStringLiteral(", ")) +
                               QLatin1String(columnsOf(object->entity())[i]) +
                               QStringLiteral(" = ?");
                values.push_back(object->storedValue(i));
            }
            if (values.empty())
                continue;
            // Goes last, because the question mark of the WHERE clause follows those of the
            // assignments.
            values.push_back(object->m_row);
            const QString sql = QStringLiteral("UPDATE ") +
                                QLatin1String(body ? bodyTable : tableOf(object->entity())) +
                                QStringLiteral(" SET ") + assignments +
                                QStringLiteral(" WHERE pk = ?");
            if (auto status = execute(connection, sql, values); !status)
                return status;
            // Another connection removed the record since it was read (its body goes with
            // it): the change reaches no row, and taking it as written would report a lost
            // edit as saved.
            if (connection.changes() == 0) {
                // Leaves only the two passes for this card; the remaining changed objects are
                // still written.
                if (cascaded)
                    break; // it was to go anyway
                object->m_gone = true;
                return PersistenceError::make(PersistenceError::recordGone,
                                              QStringLiteral("record no longer exists (%1 %2)")
                                                  .arg(QLatin1String(tableOf(object->entity())))
                                                  .arg(object->m_row));
            }
        }
    }
    QList<qint64> cards, folders;
    for (const auto& object : std::as_const(m_deleted)) {
        // Cascaded cards go with their folder below, if the store still files them there.
        if (!m_cascaded.contains(object.get()))
            (object->entity() == Entity::card ? cards : folders).append(object->m_row);
    }
    if (!cards.isEmpty()) {
        if (auto status = execute(
                connection,
                QStringLiteral("DELETE FROM ClipCard WHERE pk IN (SELECT value FROM json_each(?))"),
                {SqlValue(jsonRows(cards))});
            !status)
            return status;
    }
    if (!folders.isEmpty()) {
        const SqlValue rows(jsonRows(folders));
        // Goes by the links in the store at this moment. The updates above have already run, so a
        // card this context moved elsewhere survives. RETURNING also reports cards this context
        // never saw, which save() needs to tell others what was deleted.
        if (auto status =
                query(connection,
                      QStringLiteral("DELETE FROM ClipCard WHERE folder IN (SELECT value "
                                     "FROM json_each(?)) RETURNING pk"),
                      {rows}, [&](const SqliteQuery& q) { cascadedCards.append(q.columnInt(0)); });
            !status)
            return status;
        if (auto status = execute(
                connection,
                QStringLiteral("DELETE FROM Folder WHERE pk IN (SELECT value FROM json_each(?))"),
                {rows});
            !status)
            return status;
    }
    return {};
}

Status ModelContext::save()
{
    // Comes before the check for changes, since a refused object is in none of the lists and would
    // otherwise go unnoticed.
    if (m_refusedInsertion)
        return *m_refusedInsertion;
    if (!hasChanges())
        return {};
    notePendingChange();
    if (!configuration().allowsSave)
        return PersistenceError::make(PersistenceError::saveNotAllowed,
                                      QStringLiteral("this store is open for reading only"));
    SqliteConnection& connection = m_container->connection();
    // IMMEDIATE takes the write lock at once, so a competing writer is met here, before anything
    // has been written, and not halfway through.
    if (auto status = connection.exec(QStringLiteral("BEGIN IMMEDIATE")); !status)
        return status;

    // writeChanges() overwrites the rows of inserted objects. The old ones are needed if the
    // transaction fails, as the objects would otherwise pass for stored.
    std::vector<std::pair<ModelObject*, qint64>> temporaryRows;
    for (const auto& object : std::as_const(m_inserted))
        temporaryRows.emplace_back(object.get(), object->m_row);
    QList<qint64> cascadedCards;
    Status status = writeChanges(cascadedCards);
    if (status)
        status = connection.exec(QStringLiteral("COMMIT"));
    // Also reached when COMMIT itself fails. The pending lists are untouched, so the caller can
    // save again or call rollback(); the first error is the one returned.
    if (!status) {
        connection.exec(QStringLiteral("ROLLBACK"));
        for (const auto& [object, row] : temporaryRows)
            object->m_row = row;
        return status;
    }

    SavedChanges changes;
    changes.connection = quintptr(m_container.get());
    for (const auto& object : std::as_const(m_inserted)) {
        object->m_inserted = false;
        object->commitChanges();
        // From now on the object is found by its stored row. The list is cleared below, after
        // which the registry's weak pointer no longer keeps it alive.
        m_registered[slot(object->entity())].insert(object->m_row, object);
        changes.inserted.append(object->persistentModelID());
    }
    for (const auto& object : std::as_const(m_changed)) {
        // Has to be asked before commitChanges() settles the edits.
        if (!object->m_deleted && object->hasChanges())
            changes.updated.append(object->persistentModelID());
        object->commitChanges();
    }
    // The cards the store really deleted along with folders. If rows 9 and 12 were cascaded and
    // only 9 came back, another process moved 12 away and its object is revived below.
    const QSet<qint64> cascadedRows(cascadedCards.begin(), cascadedCards.end());
    QSet<qint64> deletedCards;
    for (const auto& object : std::as_const(m_deleted)) {
        if (m_cascaded.contains(object.get()) && !cascadedRows.contains(object->m_row)) {
            // Moved to another folder by another process: it stays, and its link is read
            // again from the store.
            object->m_deleted = false;
            object->m_loaded &= ~(quint32(1) << CardKey::folder.index);
            changes.updated.append(object->persistentModelID());
            continue;
        }
        changes.deleted.append(object->persistentModelID());
        if (object->entity() == Entity::card)
            deletedCards.insert(object->m_row);
        detach(*object);
    }
    for (qint64 row : std::as_const(cascadedCards)) {
        // Cards handled in the loop above are already reported. The rest were filed in the folder
        // without this context having marked them, so a live object for one is marked and detached
        // now.
        if (deletedCards.contains(row))
            continue;
        changes.deleted.append({Entity::card, row});
        if (auto object = lookup(Entity::card, row)) {
            object->m_deleted = true;
            detach(*object);
        }
    }
    // Cleared before the signals go out, so that a slot which looks at this context finds no
    // pending changes and may start new ones.
    m_inserted.clear();
    m_changed.clear();
    m_deleted.clear();
    m_cascaded.clear();
    if (!changes.isUnknown()) {
        // The first signal serves those who watch this context, the second reaches the other
        // contexts, which then drop the values they hold for the updated records.
        emit didSave(changes);
        emit SaveNotifications::instance().didSave(this, changes);
    }
    return {};
}

void ModelContext::rollback()
{
    notePendingChange();
    // Empties the lists before any object is touched, while the local copies keep the objects
    // alive until the end of the function.
    const auto inserted = std::exchange(m_inserted, {});
    const auto changed = std::exchange(m_changed, {});
    const auto deleted = std::exchange(m_deleted, {});
    m_cascaded.clear();
    // Lifts the block that a refused insertion put on save().
    m_refusedInsertion.reset();
    for (const auto& object : inserted) {
        // Unsaved objects leave the context altogether and may be inserted again, here or in
        // another context.
        object->m_inserted = false;
        object->m_context = nullptr;
        object->commitChanges();
    }
    for (const auto& object : deleted)
        object->m_deleted = false;
    for (const auto& object : changed)
        object->rollbackChanges();
}

} // namespace pinora
