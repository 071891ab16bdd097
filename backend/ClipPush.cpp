/*
 * Sends one stored card to the backend under a time limit, outside a full sync round. push() joins
 * the caller's cancellation and a timer in one source and awaits perform(), which takes the sync
 * lease, gets a credential, reads the card, places its content inline or in a blob, and sends it.
 * A sign-out can begin during any wait, so the account is checked again between steps. Failed
 * checks and failed requests alike end as false, without a reason. The outside world is reached
 * through Environment, which live() fills with the real sources.
 */
#include "ClipPush.h"

#include "APIClient.h"
#include "AbandonOnCancel.h"
#include "AppGroup.h"
#include "BackendConfiguration.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "ClipUpsertBody.h"
#include "Folder.h"
#include "IdentityClient.h"
#include "ImageStore.h"
#include "SharedAuth.h"
#include "StoreLease.h"
#include "SyncLimits.h"
#include "SyncPreferences.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace pinora::ClipPush {

namespace {

std::optional<QString> liveLocalDataOwner()
{
    auto owner = SyncPreferences::readLocalDataOwner();
    // A read that yields nothing counts as no owner, which makes both mayAttempt() and perform()
    // refuse.
    if (!owner)
        return std::nullopt;
    return *owner;
}

bool liveAccountIsAvailable()
{
    // Looks only at a sign-out under way; whether anyone is signed in shows later, when the
    // credential is asked for.
    return !SyncPreferences::isSigningOut(std::nullopt);
}

// Has three outcomes: an error when the fetch fails, a null pointer when nothing matches, or the
// model. Callers must therefore test the pointer as well as the result.
template <typename Model, typename Key>
Result<std::shared_ptr<Model>> fetchOne(ModelContext& context, const Key& idKey, const QUuid& id)
{
    FetchDescriptor<Model> descriptor;
    descriptor.predicate = idKey == id;
    descriptor.limit = 1;
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    if (found->isEmpty())
        return std::shared_ptr<Model>();
    return found->first();
}

// The request and content, read through a reader that is closed again before anything
// goes over the network.
std::optional<Snapshot> readSnapshot(const QUuid& clipID, const Environment& environment)
{
    auto reader = ClipStore::makeReadingContext(environment.configuration);
    // A store that cannot be opened, a failed read and a card that does not qualify all end as
    // nothing, since the push stops in each case.
    if (!reader)
        return std::nullopt;
    auto snapshot = Snapshot::make(clipID, **reader, environment.deviceID());
    if (!snapshot)
        return std::nullopt;
    return *snapshot;
}

QCoro::Task<std::optional<QByteArray>> readOriginal(Environment::OriginalReader original,
                                                    QUuid clipID)
{
    // The file is read on a pool thread so that a large original does not block the caller's
    // thread. The reader and identifier are captured by value, so the worker does not depend on
    // the caller's objects.
    auto future = QtConcurrent::run([original, clipID] { return original(clipID); });
    auto bytes = co_await std::move(future);
    co_return bytes;
}

// Takes its arguments by reference, so they must stay alive until the task ends; perform() keeps
// them as locals across the wait.
QCoro::Task<std::optional<QByteArray>> content(const Snapshot& snapshot, const QUuid& clipID,
                                               const Environment& environment)
{
    if (const auto* text = std::get_if<TextBody>(&snapshot.body))
        co_return std::optional<QByteArray>(text->data);
    auto read = readOriginal(environment.original, clipID);
    auto bytes = co_await std::move(read);
    co_return bytes;
}

// Points the request at a blob holding `bytes`, uploading them when the backend does not
// have them yet. False when any step fails.
QCoro::Task<bool> attachBlob(const APIClient& client, ClipUpsertDTO& request, QByteArray bytes,
                             const Environment& environment, CancellationToken cancel)
{
    if (!environment.accountIsAvailable())
        co_return false;
    // The 32-byte hash becomes 64 lower-case hexadecimal digits, the form the blob request
    // requires.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    auto create = client.createBlob(digest, bytes.size(), cancel);
    auto created = co_await std::move(create);
    if (!created)
        co_return false;
    // The backend already holds these bytes, so the card only needs to refer to them.
    if (created->alreadyUploaded) {
        request.blobId = created->blobId;
        co_return true;
    }
    if (!created->upload)
        co_return false;
    // A sign-out may have begun while the blob was being announced, so this is asked again before
    // the content itself is sent.
    if (!environment.accountIsAvailable())
        co_return false;
    const auto& ticket = *created->upload;
    auto upload = client.uploadBytes(std::move(bytes), ticket.url, ticket.method,
                                     ticket.headers.value_or(APIClient::HeaderFields()), cancel);
    auto uploaded = co_await std::move(upload);
    if (!uploaded)
        co_return false;
    // Set only after the upload succeeded, so the card cannot point at a blob whose bytes never
    // arrived.
    request.blobId = created->blobId;
    co_return true;
}

// The push itself; the first check that fails ends it with false.
QCoro::Task<bool> perform(QUuid clipID, Environment environment, CancellationToken cancel)
{
    if (!environment.isAutoSyncEnabled() || !environment.accountIsAvailable() ||
        !environment.localDataOwner())
        co_return false;

    // Tried once: a sync round of the main program or another extension's push has it.
    auto lease = StoreLease::acquire(environment.configuration, StoreLease::syncPurpose);
    // The outer test catches a failed attempt, the inner one a lease that was not granted. The
    // lease stays in this local until the coroutine ends, so it spans the requests below.
    if (!lease || !*lease)
        co_return false;

    if (!environment.accountIsAvailable())
        co_return false;
    // liveCredential() ignores the token it is given. Without this wrapper, a slow credential
    // would hold the push beyond its time limit.
    auto ask = AbandonOnCancel::run<Credential>(environment.credential, cancel);
    const std::optional<Credential> credential = co_await std::move(ask);
    if (!credential || cancel.isCancelled() || !environment.accountIsAvailable())
        co_return false;
    const std::optional<QString> owner = environment.localDataOwner();
    // The stored cards must belong to the user the credential is for. With owner "a" and
    // credential "b" the push stops, or one user's card would land in another's account.
    if (!owner || *owner != credential->userID)
        co_return false;

    // The client works with the token just matched to the owner, so a later change of user cannot
    // redirect its requests.
    const APIClient client(std::make_shared<SnapshotTokenAuth>(credential->token),
                           environment.baseURL(), environment.deviceID(), environment.session,
                           APIClient::RequestPolicy{clipRequestTimeout, false});

    // Read only after the waits for lease and credential, so the request reflects the card as it
    // is now.
    std::optional<Snapshot> snapshot = readSnapshot(clipID, environment);
    if (!snapshot)
        co_return false;
    auto read = content(*snapshot, clipID, environment);
    std::optional<QByteArray> bytes = co_await std::move(read);
    // Nothing means the original could not be read. Empty text is a present, zero-length array and
    // goes on.
    if (!bytes)
        co_return false;

    ClipUpsertDTO request = snapshot->request;
    // The size is that of the raw bytes. Inline content grows by a third when encode() turns it
    // into Base64: 3000 bytes become 4000 characters.
    switch (SyncLimits::placement(bytes->size())) {
    case SyncLimits::Placement::inlined:
        request.contentInline = std::move(*bytes);
        break;
    case SyncLimits::Placement::blob: {
        // Fills in the blob identifier through the reference to the request; the inline content
        // stays unset, so at most one of the two is sent.
        auto attach = attachBlob(client, request, std::move(*bytes), environment, cancel);
        const bool attached = co_await std::move(attach);
        if (!attached)
            co_return false;
        break;
    }
    case SyncLimits::Placement::tooLarge:
        co_return false;
    }
    // The last point at which the push can stop before the card itself goes out.
    if (cancel.isCancelled() || !environment.accountIsAvailable())
        co_return false;

    auto send = client.putClipWithoutResponse(clipID, std::move(request), cancel);
    const auto sent = co_await std::move(send);
    co_return bool(sent);
}

} // namespace

// The switches, the owner, the base URL and the device identifier are functions, so each use asks
// again; the store configuration and session are settled here once.
Environment Environment::live(std::shared_ptr<IdentityClient> identity)
{
    Environment environment;
    environment.isAutoSyncEnabled = [] { return SyncPreferences::isAutoSyncEnabled(); };
    environment.accountIsAvailable = liveAccountIsAvailable;
    environment.localDataOwner = liveLocalDataOwner;
    environment.configuration = ClipStore::configuration(AppGroup::identifier);
    environment.credential = [identity](CancellationToken) { return liveCredential(identity); };
    environment.original = [](const QUuid& clipID) {
        return ImageStore::shared().data(clipID, BlobKind::original);
    };
    environment.session = APIClient::defaultSession();
    environment.baseURL = [] { return BackendConfiguration::baseURL(); };
    environment.deviceID = [] { return BackendConfiguration::deviceID(); };
    return environment;
}

QCoro::Task<BackendResult<QString>> SnapshotTokenAuth::idToken(bool)
{
    // The refresh request is ignored on purpose: a new token might belong to a different user than
    // the one perform() compared with the owner.
    co_return QString(m_token);
}

Result<std::optional<Snapshot>> Snapshot::make(const QUuid& clipID, ModelContext& context,
                                               const QString& deviceID)
{
    auto found = fetchOne<ClipCard>(context, CardKey::id, clipID);
    if (!found)
        return found.error();
    const std::shared_ptr<ClipCard> card = *found;
    // A card that is gone, deleted, already synced, not left for an extension to upload, without a
    // folder or still awaiting content is no error; the empty value says there is nothing to push.
    if (!card || card->deletedAt() || !card->needsSync() || !card->extensionUploadPending() ||
        !card->folderID() || card->isAwaitingContent())
        return std::optional<Snapshot>();

    auto folderFound = fetchOne<Folder>(context, FolderKey::id, *card->folderID());
    if (!folderFound)
        return folderFound.error();
    const std::shared_ptr<Folder> folder = *folderFound;
    // The request names the folder by identifier, so the backend must already know it.
    if (!folder || folder->deletedAt() || !folder->serverKnown())
        return std::optional<Snapshot>();

    Snapshot snapshot;
    snapshot.request = clipUpsertBody(*card, deviceID);
    // Binary content is only marked here; its bytes are read later, once the store reader is
    // closed. Text is copied at once, so it does not depend on the card afterwards.
    if (card->hasBinaryContent())
        snapshot.body = OriginalFileBody{};
    else
        snapshot.body = TextBody{card->content().toUtf8()};
    return std::optional<Snapshot>(std::move(snapshot));
}

QCoro::Task<bool> push(QUuid clipID, std::chrono::milliseconds timeout, Environment environment,
                       CancellationToken caller)
{
    // The caller and the timer both cancel through copies of this source, so perform() has a
    // single token to watch.
    CancellationSource source;
    const auto forward = caller.onCancel([source] { source.cancel(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [source] { source.cancel(); });
    // The timer fires through the event loop, so push() must be called on a thread that runs one.
    // Expiry only requests cancellation; perform() still ends by itself.
    limit.start(timeout);
    auto work = perform(clipID, std::move(environment), source.token());
    const bool accepted = co_await std::move(work);
    limit.stop();
    co_return accepted;
}

QCoro::Task<bool> push(QUuid clipID, std::shared_ptr<IdentityClient> identity)
{
    auto work = push(clipID, defaultTimeLimit, Environment::live(std::move(identity)));
    const bool accepted = co_await std::move(work);
    co_return accepted;
}

bool mayAttempt()
{
    // Makes the same three checks perform() starts with, without lease or network, so true does
    // not promise that a push will succeed.
    return SyncPreferences::isAutoSyncEnabled() && liveAccountIsAvailable() &&
           liveLocalDataOwner().has_value();
}

QCoro::Task<std::optional<Credential>> liveCredential(std::shared_ptr<IdentityClient> identity)
{
    if (!identity)
        co_return std::nullopt;
    if (!identity->hasDefaultApp())
        identity->configureDefaultApp();
    // The order counts: the user and token are asked for only once the shared keychain is in use.
    if (!SharedAuth::useSharedKeychain(*identity))
        co_return std::nullopt;
    const std::optional<QString> userID = identity->currentUserID();
    if (!userID)
        co_return std::nullopt;
    // A cached token is accepted, which can spare a network round trip within the short time
    // limit.
    auto ask = identity->idToken(false);
    const Result<QString> token = co_await std::move(ask);
    if (!token)
        co_return std::nullopt;
    co_return Credential{*userID, *token};
}

} // namespace pinora::ClipPush
