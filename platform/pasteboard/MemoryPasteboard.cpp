/*
 * Keeps the items in a list and answers reads straight from it, so a promised type is asked of its
 * provider at read time. Clearing and outside changes both go through replaceItems, which ends the
 * old providers and raises the change count; writeItems only appends and leaves the count alone.
 */
#include "MemoryPasteboard.h"

namespace pinora {
namespace {

// Providers are compared by pointer across all the items, so one that promises types in two items
// still gets a single finished() call.
void finishProviders(const QList<PasteboardItem>& items)
{
    QList<std::shared_ptr<PasteboardDataProvider>> seen;
    for (const PasteboardItem& item : items) {
        for (const auto& provider : item.providers()) {
            if (!seen.contains(provider)) {
                seen.append(provider);
                provider->finished();
            }
        }
    }
}

} // namespace

MemoryPasteboard::~MemoryPasteboard()
{
    finishProviders(m_items);
}

QCoro::Task<Result<QList<QStringList>>> MemoryPasteboard::itemTypes(CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return PasteboardError::make(PasteboardError::cancelled, QStringLiteral("cancelled"));
    QList<QStringList> types;
    for (const PasteboardItem& item : m_items)
        types.append(item.types());
    co_return types;
}

QCoro::Task<Result<QByteArray>> MemoryPasteboard::data(int item, QString type, qint64 limit,
                                                       CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return PasteboardError::make(PasteboardError::cancelled, QStringLiteral("cancelled"));
    if (item < 0 || item >= m_items.size())
        co_return PasteboardError::make(PasteboardError::noData, QStringLiteral("no such item"));
    const auto bytes = m_items.at(item).data(type);
    if (!bytes)
        co_return PasteboardError::make(PasteboardError::noData,
                                        QStringLiteral("type not offered"));
    // The size is known only once the bytes exist, so a provider runs in full even if the answer
    // is tooLarge. Exactly `limit` bytes still pass.
    if (bytes->size() > limit)
        co_return PasteboardError::make(PasteboardError::tooLarge,
                                        QStringLiteral("representation over the read limit"));
    co_return *bytes;
}

qint64 MemoryPasteboard::clearContents()
{
    replaceItems({});
    return m_changeCount;
}

bool MemoryPasteboard::writeItems(const QList<PasteboardItem>& items)
{
    if (beforeWrite)
        beforeWrite();
    // Read after the hook, so the hook itself can switch refusal on.
    if (refuseWrites)
        return false;
    m_items += items;
    return true;
}

void MemoryPasteboard::setExternalItems(const QList<PasteboardItem>& items)
{
    replaceItems(items);
}

void MemoryPasteboard::replaceItems(const QList<PasteboardItem>& items)
{
    // The list is swapped first, so a finished() that looks at the pasteboard already sees the new
    // items, though still the old count.
    const QList<PasteboardItem> old = std::exchange(m_items, items);
    finishProviders(old);
    ++m_changeCount;
    emit changeCountChanged(m_changeCount);
}

} // namespace pinora
