#include "DeferredText.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "HttpTypes.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "SignOutCoordinator.h"
#include "StoreWrite.h"
#include "SyncErrorCode.h"

#include <QPointer>

namespace pinora::DeferredText {

namespace {

using Kind = FillResult::Kind;

const QString saveStep = QStringLiteral("deferred text save");

// The card as it was when the fetch began.
struct Expected {
    QUuid id;
    ClipType type;
    QString blobID;
    quint64 generation;
};

// What the card is to get, decided on its stored state; nothing means "store the body".
std::optional<FillResult> decide(const ClipCard& card, const Expected& expected)
{
    if (card.deletedAt())
        return FillResult::dropped();
    if (!card.isAwaitingContent())
        return FillResult::filled();
    if (card.blobID() != expected.blobID || card.type() != expected.type)
        return FillResult::dropped();
    return std::nullopt;
}

Result<FillResult> apply(ModelContext& context, const SaveAction& save, const Expected& expected,
                         const QString& text)
{
    if (SignOutCoordinator::resetGeneration() != expected.generation)
        return FillResult::dropped();
    auto found = ClipQueries::storedCard(context, expected.id);
    if (!found)
        return found.error();
    const std::shared_ptr<ClipCard> card = *found;
    if (!card)
        return FillResult::dropped();
    if (Status refreshed = card->refreshFromStore(context); !refreshed)
        return refreshed.error();
    if (const auto decided = decide(*card, expected)) {
        if (context.hasChanges()) {
            if (Status saved = save(context); !saved)
                return saved.error();
        }
        return *decided;
    }
    card->setContent(text);
    card->refreshPreview();
    if (Status saved = save(context); !saved) {
        card->setContent(QString());
        card->refreshPreview();
        return saved.error();
    }
    return FillResult::filled();
}

} // namespace

QCoro::Task<FillResult> fill(std::shared_ptr<ClipCard> card, ModelContext& context, SaveAction save,
                             FetchAction fetch, CancellationToken cancel)
{
    if (!card || !card->isAttached() || card->modelContext() != &context)
        co_return FillResult::dropped();
    if (card->deletedAt())
        co_return FillResult::dropped();
    if (!card->isAwaitingContent())
        co_return FillResult::filled();

    const Expected expected{card->id(), card->type(), card->blobID().value_or(QString()),
                            SignOutCoordinator::resetGeneration()};
    QPointer<ModelContext> alive = &context;
    auto fetching = fetch(expected.blobID, cancel);
    const BackendResult<QByteArray> bytes = co_await fetching;
    if (!bytes)
        co_return FillResult::downloadFailed(isTransient(bytes.error()));
    if (bytes->isEmpty())
        co_return FillResult::downloadFailed(true);
    if (!alive || cancel.isCancelled())
        co_return FillResult::dropped();

    // Invalid sequences become U+FFFD: a body is repaired, never refused.
    const QString text = QString::fromUtf8(*bytes);
    // Another process may hold the store for a while, and a body may run to many
    // megabytes: the body is written apart from the window, which goes on meanwhile and
    // reads the card again once the save is announced.
    auto applied = std::make_shared<Result<FillResult>>(FillResult::dropped());
    auto writing = writeApart(nullptr, context, cancel, std::chrono::seconds(1),
                              [applied, save, expected, text](ModelContext& own) -> Status {
                                  *applied = apply(own, save, expected, text);
                                  return *applied ? Status() : Status(applied->error());
                              });
    const Status written = co_await writing;
    if (!alive)
        co_return FillResult::dropped();
    if (!written) {
        if (!cancel.isCancelled())
            logSyncStepFailure(written.error(), saveStep);
        co_return FillResult::dropped();
    }
    co_return **applied;
}

bool isTransient(const BackendError& error)
{
    if (const APIError* api = error.api()) {
        if (api->httpStatus == 404 || api->httpStatus == 410)
            return false;
        if (api->code == QLatin1String("blob_download_failed") && api->httpStatus == 403)
            return false;
        return api->code != QLatin1String("bad_blob_url");
    }
    if (const Error* other = error.other(); other && other->domain == http::errors::domain) {
        // A body past the blob cap stays past it; an address we refuse stays refused.
        return other->code != http::errors::unsupportedURL &&
               other->code != http::errors::bodyTooLarge;
    }
    return true;
}

} // namespace pinora::DeferredText
