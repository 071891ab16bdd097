/*
 * Turns lists of entries into pasteboard items and puts them on a board. A write first drops what
 * cannot be written, then builds the items while gathering the providers of promised bytes in a
 * list. Those providers join PromisedData's live set before the board is cleared, and a refused
 * write takes them out again.
 */
#include "PasteboardWriter.h"

#include "Pasteboard.h"
#include "PasteboardItem.h"
#include "PromisedData.h"

#include <QHash>

namespace pinora::PasteboardWriter {
namespace {

bool isWritable(const Entry& entry)
{
    const QString& type = entry.type();
    if (type.isEmpty() || type.contains(QLatin1Char('/')))
        return false;
    const ClipRepresentation* known = entry.representation();
    // A promise has no known representation and passes without its producer being run; emptiness
    // is tested for known bytes alone.
    return !known || !known->data.isEmpty();
}

void releaseProviders(const QList<std::shared_ptr<PromisedData>>& providers)
{
    for (const auto& provider : providers)
        PromisedData::removeLive(provider.get());
}

} // namespace

const QString& Entry::type() const
{
    if (const ClipRepresentation* known = representation())
        return known->uti;
    // The variant has two alternatives, so an entry that is not a representation holds a promise.
    return promise()->uti;
}

QList<Item> writableItems(const QList<Item>& items)
{
    QList<Item> writable;
    for (const Item& item : items) {
        Item kept;
        for (const Entry& entry : item) {
            if (isWritable(entry))
                kept.append(entry);
        }
        if (!kept.isEmpty())
            writable.append(std::move(kept));
    }
    return writable;
}

PasteboardItem makeItem(const Item& entries, QList<std::shared_ptr<PromisedData>>& providers)
{
    PasteboardItem item;
    QHash<QString, PromisedData::Producer> promised;
    for (const Entry& entry : entries) {
        if (const ClipRepresentation* known = entry.representation())
            item.setData(known->uti, known->data);
        else
            promised.insert(entry.promise()->uti, entry.promise()->bytes);
    }
    if (promised.isEmpty())
        return item;
    auto provider = PromisedData::make(std::move(promised));
    if (item.setDataProvider(provider, provider->types()))
        providers.append(std::move(provider));
    return item;
}

bool write(const QList<Item>& items, Pasteboard& board)
{
    const QList<Item> writable = writableItems(items);
    if (writable.isEmpty())
        return false;

    QList<PasteboardItem> built;
    QList<std::shared_ptr<PromisedData>> providers;
    for (const Item& entries : writable)
        built.append(makeItem(entries, providers));
    // Registered before the board sees the items, so a request or a finished() call during
    // writeItems already finds the provider in the set.
    for (const auto& provider : providers)
        PromisedData::insertLive(provider);

    const qint64 cleared = board.clearContents();
    if (!board.writeItems(built)) {
        releaseProviders(providers);
        return false;
    }
    // The count returned by the clearing is compared last: a different value means the contents
    // have changed since.
    return board.changeCount() == cleared;
}

bool writeRepresentations(const QList<ClipRepresentation>& representations, Pasteboard& board)
{
    Item item;
    for (const ClipRepresentation& representation : representations)
        item.append(Entry::data(representation));
    return write({item}, board);
}

} // namespace pinora::PasteboardWriter
