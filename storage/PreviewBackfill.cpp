#include "PreviewBackfill.h"

#include "ClipCard.h"
#include "ModelContext.h"
#include "StoreWrite.h"

#include <QQueue>

namespace pinora::ClipPreviewBackfill {
namespace {

// UTF-8 bytes of content handled by one save: many small cards, or a few large ones.
constexpr qint64 chunkContentBudget = 2 * 1024 * 1024;

struct Counts {
    qint64 filled = 0;
    qint64 skipped = 0;
};

ModelPredicate<CardRow> needsPreview()
{
    return CardKey::previewText == QString() && CardKey::content != QString();
}

Result<QQueue<QUuid>> nextBatch(const std::shared_ptr<ModelContainer>& container, qint64 offset,
                                int limit)
{
    ModelContext reader(container);
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = needsPreview();
    descriptor.sortBy = {CardKey::id.ascending()};
    descriptor.offset = offset;
    descriptor.limit = limit;
    descriptor.fetchOnly(CardKey::id);
    auto cards = reader.fetch(descriptor);
    if (!cards)
        return cards.error();
    QQueue<QUuid> ids;
    for (const auto& card : std::as_const(*cards))
        ids.enqueue(card->id());
    return ids;
}

// Takes identifiers off the front of `queue` until the content budget is reached, and
// saves what it filled. The card that crosses the budget is still done, so every chunk
// makes progress.
Result<Counts> fillChunk(const std::shared_ptr<ModelContainer>& container, QQueue<QUuid>& queue)
{
    ModelContext writer(container);
    Counts counts;
    qint64 bytes = 0;
    while (!queue.isEmpty() && bytes < chunkContentBudget) {
        // The card may have changed since its batch was fetched: ask again.
        FetchDescriptor<ClipCard> descriptor;
        descriptor.predicate = CardKey::id == queue.dequeue() && needsPreview();
        descriptor.limit = 1;
        auto found = writer.fetch(descriptor);
        if (!found)
            return found.error();
        if (found->isEmpty())
            continue;
        ClipCard& card = *found->first();
        bytes += card.content().toUtf8().size();
        card.refreshPreview();
        ++(card.previewText().isEmpty() ? counts.skipped : counts.filled);
    }
    if (writer.hasChanges()) {
        if (auto saved = writer.save(); !saved)
            return saved.error();
    }
    return counts;
}

} // namespace

QCoro::Task<Result<qint64>> run(ModelContext& context, int batch, Pause pause,
                                IsCancelled isCancelled)
{
    const std::shared_ptr<ModelContainer> container = context.container();
    Counts total;
    // No batch would ever come back short, so the run could not end.
    if (batch < 1)
        co_return total.filled;
    for (;;) {
        if (isCancelled && isCancelled())
            co_return total.filled;
        // Cards left without a preview still qualify and sort first; skipping exactly
        // that many never hands them out again in this run.
        auto ids = nextBatch(container, total.skipped, batch);
        if (!ids)
            co_return ids.error();
        const qsizetype fetched = ids->size();
        while (!ids->isEmpty()) {
            auto counts = StoreWrite::withLock(container->configuration(),
                                               [&] { return fillChunk(container, *ids); });
            if (!counts)
                co_return counts.error();
            total.filled += counts->filled;
            total.skipped += counts->skipped;
            if (!ids->isEmpty())
                co_await pause();
        }
        if (fetched < batch)
            co_return total.filled;
        co_await pause();
    }
}

} // namespace pinora::ClipPreviewBackfill
