#include "BatchSave.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ImageCardAssets.h"
#include "ImageUtils.h"
#include "LeaseWait.h"
#include "ModelContext.h"

#include <QPointer>

namespace pinora::ClipboardCapture {
namespace {

using Kind = Outcome::Kind;

bool isLive(const std::shared_ptr<Folder>& folder)
{
    return folder && folder->isAttached() && !folder->deletedAt();
}

void describeCard(ClipCard& card, const Pending& item)
{
    card.setContent(item.content);
    card.setCanonicalUTI(item.canonicalUTI);
    card.setRepresentations(item.representations);
}

// Saving guarantees the card left the context on failure; this only makes sure.
void forget(const std::shared_ptr<ClipCard>& card, ModelContext& context)
{
    if (card->modelContext() == &context)
        context.remove(card);
}

// The creation under the "write" lease, waited for in line while the window stays live: a
// store another process holds for a while costs the user nothing but the wait, and past
// the user's patience the item fails as saveFailed and is kept for another try.
QCoro::Task<Status> create(std::shared_ptr<ClipCard> card, ModelContext& context,
                           ClipCreation::Persist persist)
{
    auto writing = userWrite(nullptr, context,
                             [&] { return ClipCreation::save(card, context, persist); });
    Status saved = co_await writing;
    co_return saved;
}

} // namespace

Outcome outcome(ReadError error)
{
    switch (error) {
    case ReadError::unsupportedFile:
        return Kind::unsupportedFile;
    case ReadError::fileUnreadable:
        return Kind::fileUnreadable;
    case ReadError::imageTooLarge:
        return Kind::imageTooLarge;
    case ReadError::contentTooLarge:
        return Kind::contentTooLarge;
    case ReadError::clipboardUnreadable:
        break;
    }
    return Kind::clipboardUnreadable;
}

QCoro::Task<Outcome> saveItem(Pending item, std::shared_ptr<Folder> folder, ModelContext& context,
                              ImageCardAssets& assets, ClipCreation::Persist persist)
{
    if (!isLive(folder))
        co_return Kind::saveFailed;

    if (!item.bytes) {
        auto card = ClipCard::make(QString(), item.content, item.type, folder);
        card->setCanonicalMime(item.canonicalMime);
        describeCard(*card, item);
        QPointer<ModelContext> contextAlive = &context;
        auto creating = create(card, context, persist);
        const Status saved = co_await creating;
        if (!contextAlive)
            co_return Kind::saveFailed;
        if (!saved) {
            forget(card, context);
            // No retry stores it: it is not kept for one, and it does not stop the batch.
            if (ClipCreation::failure(saved.error()) == ClipCreation::Failure::contentTooLarge)
                co_return Kind::contentTooLarge;
            co_return Kind::saveFailed;
        }
        co_return Outcome::captured(item.type);
    }

    if (item.bytes->size() > ImageUtils::maxImageBytes)
        co_return Kind::imageTooLarge;
    auto creating = assets.createImageCard(*item.bytes, item.type, item.canonicalMime, folder);
    const std::shared_ptr<ClipCard> card = co_await std::move(creating);
    if (!card)
        co_return folder->isAttached() ? Kind::imageFailed : Kind::saveFailed;
    describeCard(*card, item);
    QPointer<ModelContext> contextAlive = &context;
    auto saving = create(card, context, persist);
    const Status saved = co_await saving;
    if (!saved) {
        if (contextAlive)
            forget(card, context);
        auto discarding = assets.discardStoredImage(card->id());
        co_await std::move(discarding);
        co_return Kind::saveFailed;
    }
    co_return Outcome::captured(item.type);
}

QCoro::Task<BatchResult> save(QList<Pending> items, std::shared_ptr<Folder> folder,
                              ModelContext& context, ImageCardAssets& assets)
{
    BatchResult result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A copy: the content must outlive a failed save. Its bytes are shared, not copied.
        auto saving = saveItem(items.at(i), folder, context, assets, ClipCreation::saveContext);
        const Outcome outcome = co_await std::move(saving);
        if (outcome.kind() == Kind::captured) {
            ++result.added;
            result.singleType = result.added == 1 ? outcome.capturedType() : std::nullopt;
            continue;
        }
        result.problem = outcome;
        if (outcome.kind() == Kind::saveFailed) {
            result.unsaved = items.mid(i);
            break;
        }
    }
    co_return result;
}

QCoro::Task<Outcome> saveImage(QByteArray bytes, std::shared_ptr<Folder> folder,
                               ModelContext& context, ImageCardAssets& assets)
{
    Pending item;
    item.type = ClipType::image;
    item.canonicalMime = ImageUtils::mimeType(bytes);
    item.canonicalUTI = ImageUtils::typeIdentifier(bytes);
    item.bytes = std::move(bytes);
    auto saving =
        saveItem(std::move(item), std::move(folder), context, assets, ClipCreation::saveContext);
    const Outcome outcome = co_await std::move(saving);
    co_return outcome;
}

} // namespace pinora::ClipboardCapture
