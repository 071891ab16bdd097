/*
 * Serves reads from two sources. While the clipboard still holds our own offer, they come from
 * m_items; otherwise itemTypes lists the owner's targets on a pool thread and keeps the result as
 * a plan, and data looks up its slot there and converts the target. A plan is good only for the
 * change count it was listed at, so data needs an itemTypes call with no change since, or it
 * answers `changed`. Each write rebuilds the single offer from all items since the last clear.
 */
#include "X11Pasteboard.h"

#include "Log.h"
#include "X11SelectionReader.h"
#include "X11Targets.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace pinora {

// What one listing of another program's clipboard found. The uri-list entries are kept beside the
// slots because a slot's uriIndex points into them, which lets data answer a URL without asking
// the owner again.
struct X11Pasteboard::Plan {
    QList<SelectionLayout::ItemSlots> items;
    QStringList uris;
};

namespace {

// Calls `finished` once every offer that promised the provider's types is gone.
class ProviderLease {
public:
    explicit ProviderLease(std::shared_ptr<PasteboardDataProvider> provider)
        : m_provider(std::move(provider))
    {
    }
    // Runs when the last holder lets go. The pasteboard and each offer built from its lease list
    // share the lease, so replacing one offer by a larger one does not end the provider.
    ~ProviderLease() { m_provider->finished(); }
    ProviderLease(const ProviderLease&) = delete;
    ProviderLease& operator=(const ProviderLease&) = delete;

private:
    std::shared_ptr<PasteboardDataProvider> m_provider;
};

// The collapsed offer as Qt serves it: each format is produced when a reader asks.
class OfferMimeData final : public QMimeData {
public:
    OfferMimeData(QList<SelectionLayout::OfferedFormat> offer,
                  std::vector<std::shared_ptr<void>> leases)
        : m_offer(std::move(offer)), m_leases(std::move(leases))
    {
    }

    QStringList formats() const override
    {
        QStringList all;
        for (const auto& format : m_offer)
            all.append(format.format);
        return all;
    }

    // Answered from the names alone, so asking whether a format exists runs no provider.
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        for (const auto& format : m_offer) {
            if (format.format != mimeType)
                continue;
            const QByteArray bytes = format.data();
            // Qt serves application/x-color from a QColor, not from bytes.
            if (mimeType == X11Targets::color && type.id() == QMetaType::QColor)
                return colorFromBytes(bytes);
            return bytes;
        }
        return {};
    }

private:
    static QVariant colorFromBytes(const QByteArray& bytes)
    {
        // Four 16-bit channels in host byte order, red, green, blue, alpha, take 8 bytes; anything
        // after them is ignored. The copy avoids reading through a pointer that may not be aligned
        // for quint16.
        if (bytes.size() < 8)
            return {};
        quint16 c[4];
        std::memcpy(c, bytes.constData(), sizeof c);
        return QColor::fromRgba64(c[0], c[1], c[2], c[3]);
    }

    QList<SelectionLayout::OfferedFormat> m_offer;
    // Held only for their lifetime; a shared_ptr<void> still runs the destructor of the type it
    // was made from.
    std::vector<std::shared_ptr<void>> m_leases;
};

Error changedError()
{
    return PasteboardError::make(PasteboardError::changed,
                                 QStringLiteral("the clipboard changed while it was read"));
}

QList<QStringList> typesOf(const QList<SelectionLayout::ItemSlots>& items)
{
    QList<QStringList> types;
    for (const auto& item : items) {
        QStringList itemTypes;
        for (const auto& slot : item)
            itemTypes.append(slot.type);
        types.append(itemTypes);
    }
    return types;
}

// Lists the owner's targets and, when it offers a uri-list, its entries.
Result<X11Pasteboard::Plan> readPlan(X11SelectionReader::Timing timing, CancellationToken cancel)
{
    X11SelectionReader reader(timing, std::move(cancel));
    auto targets = reader.targets();
    if (!targets) {
        // An empty clipboard has no owner to answer: that is no items, not a failure.
        if (targets.error().code == PasteboardError::noData)
            return X11Pasteboard::Plan{};
        return targets.error();
    }
    const QList<SelectionLayout::Slot> slotList = SelectionLayout::slotsForTargets(*targets);
    QStringList uris;
    const QString uriTarget = SelectionLayout::uriListTarget(slotList);
    if (!uriTarget.isEmpty()) {
        // Apart from cancellation, a failure here costs only the URLs: `uris` stays empty, items()
        // makes nothing of that slot, and the other types are still listed.
        const auto list = reader.convert(uriTarget, Pasteboard::representationLimit);
        if (list)
            uris = SelectionLayout::parseUriList(list->data);
        else if (list.error().code == PasteboardError::cancelled)
            return list.error();
        else
            qCWarning(log::pasteboard) << "uri-list not read:" << list.error().message;
    }
    return X11Pasteboard::Plan{SelectionLayout::items(slotList, uris), uris};
}

// Text in the encoding its target or reply type declares, as UTF-8.
Result<QByteArray> decodeText(const QString& target, X11SelectionReader::Reply reply)
{
    if (reply.type == QLatin1String("COMPOUND_TEXT"))
        return PasteboardError::make(PasteboardError::noData,
                                     QStringLiteral("compound text is not read"));
    // The reply's type decides, and the target's name counts only when that type is empty. Latin-1
    // E9 becomes C3 A9 here; other replies pass through unchanged.
    if (reply.type == QLatin1String("STRING") ||
        (reply.type.isEmpty() && X11Targets::isLatin1Text(target)))
        return QString::fromLatin1(reply.data).toUtf8();
    return reply.data;
}

// Some browsers put HTML on the clipboard as UTF-16 with a byte-order mark.
QByteArray htmlAsUtf8(const QByteArray& html)
{
    // FF FE 3C 00 is taken as little-endian, loses its two mark bytes and becomes "<". Input
    // without a mark is returned as it is.
    if (html.startsWith("\xff\xfe") || html.startsWith("\xfe\xff")) {
        auto decoder = QStringDecoder(html.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE
                                                                  : QStringDecoder::Utf16BE);
        return QString(decoder(html.mid(2))).toUtf8();
    }
    return html;
}

// Runs `job` on the thread pool; its result lands in the returned slot, which the
// caller reads once it has awaited the future. Awaiting a plain QFuture<void> keeps
// non-trivial values out of the co_await expression: g++ 12 destroys some of those twice.
template <typename Job>
std::pair<QFuture<void>, std::shared_ptr<std::optional<std::invoke_result_t<Job>>>>
offThread(Job job)
{
    // Shared with the job, so the job can still store its result if the waiting coroutine is
    // already gone. It holds no value until the job has run, so it must not be read before the
    // future finishes.
    auto slot = std::make_shared<std::optional<std::invoke_result_t<Job>>>();
    QFuture<void> done = QtConcurrent::run([slot, job = std::move(job)] { slot->emplace(job()); });
    return {done, slot};
}

} // namespace

X11Pasteboard::X11Pasteboard(QObject* parent)
    : Pasteboard(parent), m_clipboard(QGuiApplication::clipboard())
{
    connect(m_clipboard, &QClipboard::dataChanged, this, &X11Pasteboard::onClipboardChanged);
}

X11Pasteboard::~X11Pasteboard() = default;

bool X11Pasteboard::ownsContents() const
{
    // Owning the clipboard is not enough: it must also serve the very object from our last write,
    // as other code in this process could have set something else.
    return m_offer && m_clipboard->ownsClipboard() &&
           m_clipboard->mimeData(QClipboard::Clipboard) == m_offer.data();
}

void X11Pasteboard::bump()
{
    ++m_changeCount;
    emit changeCountChanged(m_changeCount);
}

void X11Pasteboard::forgetOwnContents()
{
    // An offer that is still alive keeps its own copies of the items and leases, so finished()
    // waits for it as well.
    m_items.clear();
    m_offer.clear();
    m_providerLeases.clear();
}

void X11Pasteboard::onClipboardChanged()
{
    // The flag mutes signals raised while we change the clipboard ourselves; ownsContents() covers
    // one that arrives later but still concerns our offer.
    if (m_changingClipboard || ownsContents())
        return;
    // Another program took the clipboard over; what we wrote is no longer offered.
    forgetOwnContents();
    bump();
}

qint64 X11Pasteboard::clearContents()
{
    forgetOwnContents();
    // With the signal muted, the bump below is the only one, so a clear raises the count by
    // exactly one.
    m_changingClipboard = true;
    m_clipboard->clear(QClipboard::Clipboard);
    m_changingClipboard = false;
    bump();
    return m_changeCount;
}

bool X11Pasteboard::writeItems(const QList<PasteboardItem>& items)
{
    if (items.isEmpty())
        return false;
    // The leases must be in the list before the offer is built, since the offer takes a copy of
    // it.
    for (const PasteboardItem& item : items) {
        for (const auto& provider : item.providers())
            m_providerLeases.push_back(std::make_shared<ProviderLease>(provider));
    }
    m_items += items;
    // Built from every item since the last clear, not just the new ones, because setMimeData
    // replaces the previous offer. Qt takes ownership of the object.
    auto* offer = new OfferMimeData(SelectionLayout::collapse(m_items), m_providerLeases);
    m_changingClipboard = true;
    m_clipboard->setMimeData(offer, QClipboard::Clipboard);
    m_changingClipboard = false;
    m_offer = offer;
    // setMimeData returns nothing, so whether the items were taken is found out by looking at the
    // clipboard again.
    return ownsContents();
}

QCoro::Task<Result<QList<QStringList>>> X11Pasteboard::itemTypes(CancellationToken cancel)
{
    if (ownsContents()) {
        QList<QStringList> types;
        for (const PasteboardItem& item : m_items)
            types.append(item.types());
        co_return types;
    }
    // Noted before the wait. If the count goes from 7 to 8 while the worker reads, the plan is
    // filed under 7 and data() refuses it.
    const qint64 listedAt = m_changeCount;
    QPointer<X11Pasteboard> self(this);
    const X11SelectionReader::Timing timing = m_timing;
    // The worker gets copies only, never `this`, because the pasteboard may be destroyed while it
    // runs; `self` tells us so afterwards.
    auto [done, planSlot] = offThread([timing, cancel] { return readPlan(timing, cancel); });
    co_await done;
    if (!self)
        co_return changedError();
    const Result<Plan>& plan = **planSlot;
    if (!plan)
        co_return plan.error();
    // Replaced as a whole and never altered, so a data() call holding the earlier plan keeps a
    // consistent one.
    m_plan = std::make_shared<const Plan>(plan.value());
    m_planChangeCount = listedAt;
    co_return typesOf(m_plan->items);
}

QCoro::Task<Result<QByteArray>> X11Pasteboard::data(int item, QString type, qint64 limit,
                                                    CancellationToken cancel)
{
    const auto tooLarge = [] {
        return PasteboardError::make(
            PasteboardError::tooLarge,
            QStringLiteral("clipboard data is larger than the read limit"));
    };
    const auto notOffered = [] {
        return PasteboardError::make(PasteboardError::noData, QStringLiteral("type not offered"));
    };
    if (ownsContents()) {
        if (item < 0 || item >= m_items.size())
            co_return notOffered();
        // A promised type is produced right here, before its size can be compared with the limit.
        const auto bytes = m_items.at(item).data(type);
        if (!bytes)
            co_return notOffered();
        if (bytes->size() > limit)
            co_return tooLarge();
        co_return *bytes;
    }
    // An item index means something only within the listing it came from; in a newer clipboard it
    // could name another item.
    if (!m_plan || m_planChangeCount != m_changeCount)
        co_return changedError();
    const std::shared_ptr<const Plan> plan = m_plan;
    if (item < 0 || item >= plan->items.size())
        co_return notOffered();
    const auto& slotList = plan->items.at(item);
    const auto slot = std::find_if(slotList.cbegin(), slotList.cend(),
                                   [&](const SelectionLayout::Slot& s) { return s.type == type; });
    if (slot == slotList.cend())
        co_return notOffered();
    if (slot->uriIndex >= 0) {
        const QByteArray uri = plan->uris.value(slot->uriIndex).toUtf8();
        if (uri.size() > limit)
            co_return tooLarge();
        co_return uri;
    }

    const qint64 askedAt = m_changeCount;
    const QString target = slot->target;
    const X11SelectionReader::Timing timing = m_timing;
    QPointer<X11Pasteboard> self(this);
    auto [done, replySlot] = offThread([target, limit, timing, cancel] {
        X11SelectionReader reader(timing, cancel);
        return reader.convert(target, limit);
    });
    co_await done;
    // `self` has to be tested first, as the count is a member. If the count moved, the bytes may
    // come from a different owner than the listing did, so they are dropped.
    if (!self || m_changeCount != askedAt)
        co_return changedError();
    Result<X11SelectionReader::Reply>& reply = **replySlot;
    if (!reply)
        co_return reply.error();
    // Comparing types rather than target names sends every target that maps to the plain-text type
    // through decoding.
    if (X11Targets::typeForTarget(target) == X11Targets::typeForTarget(X11Targets::plainText))
        co_return decodeText(target, std::move(reply.value()));
    if (type == QLatin1String("public.html"))
        co_return htmlAsUtf8(reply->data);
    co_return reply->data;
}

} // namespace pinora
