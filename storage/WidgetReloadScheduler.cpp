/*
 * Turns saves of cards and folders into delayed calls of one reload callback, leaving out updates
 * that alter none of the hashed fields. didSave passes the saved ids to changed(), which compares
 * each record's hash with the one remembered in m_signatures and stores the new one. When
 * something differs, schedule() restarts the single timer, so a burst of saves ends in one
 * callback.
 */
#include "WidgetReloadScheduler.h"

#include "ModelContext.h"
#include "StoredCard.h"
#include "StoredFolder.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <optional>

namespace pinora {

namespace {

class TimerDelay final : public WidgetReloadScheduler::Delay {
public:
    TimerDelay()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        // Connected once; m_fire is looked up when the timer fires, so start() can replace the
        // callback without connecting again.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }

    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

// Feeds values into one byte string in a fixed order; optionals carry a presence byte
// first, so an absent value never equals a present one.
class SignatureBuilder {
public:
    SignatureBuilder() : m_stream(&m_bytes, QIODevice::WriteOnly) {}

    SignatureBuilder& operator<<(const QString& text)
    {
        // QDataStream writes the length before the text, so "ab" then "c" does not give the same
        // bytes as "a" then "bc".
        m_stream << text;
        return *this;
    }
    SignatureBuilder& operator<<(const QDateTime& date)
    {
        // The validity flag keeps an invalid date apart from the Unix epoch, as both write 0
        // milliseconds.
        m_stream << date.isValid() << (date.isValid() ? date.toMSecsSinceEpoch() : qint64(0));
        return *this;
    }
    SignatureBuilder& operator<<(const QUuid& id)
    {
        m_stream << id;
        return *this;
    }
    SignatureBuilder& operator<<(qint64 value)
    {
        m_stream << value;
        return *this;
    }
    template <typename T> SignatureBuilder& operator<<(const std::optional<T>& value)
    {
        m_stream << quint8(value ? 1 : 0);
        if (value)
            *this << *value;
        return *this;
    }

    size_t hash() const { return qHashBits(m_bytes.constData(), size_t(m_bytes.size())); }

private:
    // Must stay declared before m_stream, which is constructed on a pointer to it.
    QByteArray m_bytes;
    QDataStream m_stream;
};

std::optional<size_t> signatureOf(const PersistentIdentifier& id, const ModelContext& context)
{
    const std::shared_ptr<ModelObject> model = context.registeredModel(id);
    if (!model)
        return std::nullopt;
    if (id.refers(Entity::card)) {
        if (const auto card = std::dynamic_pointer_cast<StoredCard>(model))
            return WidgetReloadScheduler::signature(*card);
    } else if (const auto folder = std::dynamic_pointer_cast<StoredFolder>(model)) {
        return WidgetReloadScheduler::signature(*folder);
    }
    // A record that is neither a card nor a folder also ends here, and changed() counts it as a
    // change.
    return std::nullopt;
}

} // namespace

std::unique_ptr<WidgetReloadScheduler::Delay> WidgetReloadScheduler::timerDelay()
{
    return std::make_unique<TimerDelay>();
}

WidgetReloadScheduler::WidgetReloadScheduler(std::chrono::milliseconds delay,
                                             std::function<void()> reload,
                                             std::unique_ptr<Delay> timer)
    : delay(delay), m_reload(std::move(reload)), m_timer(std::move(timer))
{
}

size_t WidgetReloadScheduler::signature(const StoredCard& card)
{
    SignatureBuilder builder;
    // This list decides which card updates cause a reload: an update that alters only a property
    // not named here is ignored. A property that should trigger one has to be added.
    builder << card.title() << card.typeRawValue() << card.canonicalUTI() << card.previewText()
            << card.updatedAt() << card.deletedAt() << card.folderID() << card.sortKey()
            << card.lastUsedAt();
    return builder.hash();
}

size_t WidgetReloadScheduler::signature(const StoredFolder& folder)
{
    SignatureBuilder builder;
    builder << folder.name() << folder.sortOrder() << folder.deletedAt();
    return builder.hash();
}

void WidgetReloadScheduler::didSave(ModelContext* context, const SavedChanges& changes)
{
    // The null test comes first because the last operand dereferences the context. Without a
    // context or a known list of changes there is nothing to compare, so a reload is scheduled
    // anyway.
    if (context == nullptr || changes.isUnknown() || changed(changes, *context))
        schedule();
}

void WidgetReloadScheduler::schedule()
{
    // Each call starts the wait afresh: with a delay of 100 ms, calls at 0, 60 and 120 ms give one
    // reload at about 220 ms.
    m_timer->cancel();
    m_timer->start(delay, m_reload);
}

bool WidgetReloadScheduler::changed(const SavedChanges& changes, ModelContext& context)
{
    for (const PersistentIdentifier& id : changes.deleted)
        m_signatures.remove(id);
    // Deletions and insertions count whatever their content; an update has to show a different
    // signature.
    bool changed = !changes.deleted.isEmpty() || !changes.inserted.isEmpty();
    // Every record is looked at, also once a change is found, so the signatures stay current.
    for (const QList<PersistentIdentifier>* list : {&changes.inserted, &changes.updated}) {
        for (const PersistentIdentifier& id : *list) {
            const std::optional<size_t> signature = signatureOf(id, context);
            if (!signature) {
                // Dropping the old signature makes the next update that finds the model count as a
                // change.
                m_signatures.remove(id);
                changed = true;
                continue;
            }
            const auto stored = m_signatures.constFind(id);
            // An id seen for the first time counts as changed, having nothing to compare with. Two
            // updates in a row with equal fields give true, then false.
            if (stored == m_signatures.constEnd() || *stored != *signature) {
                m_signatures.insert(id, *signature);
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace pinora
