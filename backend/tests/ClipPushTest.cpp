/*
 * Pushes single cards from a store on disk to a fake backend and checks what is sent, what is not,
 * and what the store holds afterwards. A push takes the store's sync lease, asks for a credential,
 * reads the card as a snapshot, uploads a blob if the content needs one and puts the card last.
 * The fixture's environment reads its fields when the push calls it, so a test changes a field and
 * then pushes. Cards have to be saved first, because the push opens the store by its configuration
 * and not through the fixture's context. The last parts check the snapshot and the live credential
 * by themselves.
 */
#include "ClipPush.h"

#include "APIClient.h"
#include "BackendFixture.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "IdentityClient.h"
#include "NextSignal.h"
#include "StoreLease.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace pinora;
using namespace pinora::testing;
using namespace std::chrono_literals;

namespace {

// Both the local data owner and the credential start out with this user, so they match until a
// test changes one of them.
const QString owner = QStringLiteral("user-1");

ModelConfiguration storeIn(const QString& dir)
{
    ModelConfiguration configuration;
    configuration.url = dir + QStringLiteral("/default.store");
    return configuration;
}

QJsonObject bodyOf(const RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QList<QByteArray> methodsAndPaths(const QList<RecordedRequest>& requests)
{
    // "/v1/clips/<id>" reads "/v1/clips", "/upload/<blob>" reads "/upload".
    QList<QByteArray> out;
    for (const auto& request : requests) {
        // The leading slash makes section 0 empty, so sections 0 to 2 of "/v1/clips/abc" give
        // "/v1/clips" and sections 0 to 1 of "/upload/b1" give "/upload".
        const int segments = request.path.startsWith(QLatin1String("/v1/")) ? 2 : 1;
        out.append(request.method + ' ' +
                   request.path.section(QLatin1Char('/'), 0, segments).toUtf8());
    }
    return out;
}

// A store on disk with one folder the backend knows, a fake backend that has the folder
// too, and an environment pointing the push at both.
class ClipPushTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        configuration = storeIn(makeTempDir(QStringLiteral("push")));
        auto container = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(container);
        context = std::make_unique<ModelContext>(*container);
        folder = Folder::make(QStringLiteral("Inbox"), 0);
        // A card whose folder is not known to the backend gives no snapshot, so without this flag
        // no push would send anything.
        folder->setServerKnown(true);
        context->insert(folder);
        ASSERT_TRUE(context->save());

        // The folder is put on the fake backend under the same identifier, as the flag above
        // claims.
        auto put =
            client().putFolder(folder->id(), FolderUpsertDTO{folder->name(), 0, folder->createdAt(),
                                                             folder->updatedAt()});
        auto answer = run(std::move(put));
        ASSERT_TRUE(answer && *answer);
        // Removes the folder's own request, so tests can count requests from zero.
        backend.clearRequests();
    }

    // A card flagged as an extension's upload, saved.
    std::shared_ptr<ClipCard> addCard(const QString& content, ClipType type = ClipType::text)
    {
        auto card = ClipCard::make(QStringLiteral("Title"), content, type, folder);
        // A card without this flag is not pushed at all.
        card->setExtensionUploadPending(true);
        context->insert(card);
        EXPECT_TRUE(context->save());
        return card;
    }

    ClipPush::Environment environment()
    {
        ClipPush::Environment env;
        env.isAutoSyncEnabled = [this] { return autoSync; };
        // Counts the checks, so a test can let a sign-out begin between two steps. With
        // availableChecks at 2, the first two calls answer true and the third answers false.
        env.accountIsAvailable = [this] {
            ++availabilityChecks;
            return availableChecks < 0 || availabilityChecks <= availableChecks;
        };
        env.localDataOwner = [this] { return localOwner; };
        env.configuration = configuration;
        // A push that gives up on a slow credential leaves it running; it reads nothing of
        // the fixture once it waits, and TearDown waits for it before the fixture goes.
        env.credential = [this, pending = pendingCredentials](
                             CancellationToken) -> QCoro::Task<std::optional<ClipPush::Credential>> {
            ++credentialCalls;
            // Copied before the wait, because a push that gave up may leave this coroutine running
            // while the test changes the field.
            std::optional<ClipPush::Credential> answer = credential;
            if (credentialDelayMs > 0) {
                ++pending->count;
                auto wait = sleep(credentialDelayMs);
                co_await std::move(wait);
                // The last credential to finish ends the loop in TearDown, if that loop is already
                // waiting.
                if (--pending->count == 0 && pending->drained)
                    pending->drained->quit();
            }
            co_return answer;
        };
        // No entry for the card stands for an original that cannot be read, which differs from an
        // entry with no bytes.
        env.original = [this](const QUuid& id) -> std::optional<QByteArray> {
            if (!originals.contains(id))
                return std::nullopt;
            return originals.value(id);
        };
        env.session = session;
        env.baseURL = [this] { return backend.baseURL(); };
        env.deviceID = [this] { return deviceID; };
        return env;
    }

    void TearDown() override
    {
        // Entered only if a push gave up on a slow credential that is still asleep. The wait runs
        // an event loop, because the sleeping coroutine needs one to be resumed.
        if (pendingCredentials->count > 0) {
            QEventLoop loop;
            pendingCredentials->drained = &loop;
            // Limits the wait to 30 seconds, so a credential that never ends shows up in the check
            // below and does not hang the run.
            QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
            loop.exec();
            // The loop is about to go out of scope, so no pointer to it may stay behind.
            pendingCredentials->drained = nullptr;
            EXPECT_EQ(pendingCredentials->count, 0) << "a credential given up on never ended";
        }
        BackendFixture::TearDown();
    }

    // Returns the push's own answer. With the default limit the runner waits 8,000 + 30,000 =
    // 38,000 ms, long enough for the push to reach its own limit first.
    bool push(const QUuid& id, std::chrono::milliseconds limit = 8s, CancellationToken caller = {})
    {
        auto task = ClipPush::push(id, limit, environment(), caller);
        // The push's own limit decides when it gives up; the runner only guards against a hang.
        auto result = run(std::move(task), int(limit.count()) + 30'000);
        EXPECT_TRUE(result) << "the push never ended";
        // A push that never ended is already a failure; answering true also keeps it from passing
        // for the refusal that many tests expect.
        return result.value_or(true);
    }

    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<Folder> folder;

    bool autoSync = true;
    // How many availability checks answer true; negative: all of them.
    int availableChecks = -1;
    int availabilityChecks = 0;
    std::optional<QString> localOwner = owner;
    std::optional<ClipPush::Credential> credential =
        ClipPush::Credential{owner, QStringLiteral("token-1")};
    int credentialDelayMs = 0;
    int credentialCalls = 0;
    // Credentials still asleep, and the loop to quit when their count reaches zero. The loop
    // pointer is null except while TearDown waits.
    struct PendingCredentials {
        int count = 0;
        QEventLoop* drained = nullptr;
    };
    std::shared_ptr<PendingCredentials> pendingCredentials = std::make_shared<PendingCredentials>();
    QHash<QUuid, QByteArray> originals;
};

TEST_F(ClipPushTest, ATextCardGoesInlineInOneRequestWithTheCredentialsToken)
{
    const auto card = addCard(QStringLiteral("hello wörld"));
    EXPECT_TRUE(push(card->id()));

    ASSERT_EQ(backend.requests().size(), 1);
    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path,
              QStringLiteral("/v1/clips/") + card->id().toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    const QJsonObject body = bodyOf(request);
    // The inline content is base64 of the UTF-8 text, so the two-byte "ö" is checked along with
    // the ASCII.
    EXPECT_EQ(QByteArray::fromBase64(body.value("contentInline").toString().toLatin1()),
              QStringLiteral("hello wörld").toUtf8());
    EXPECT_FALSE(body.contains("blobId"));
    EXPECT_EQ(body.value("folderId").toString(),
              folder->id().toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(body.value("deviceId").toString(), deviceID);
    EXPECT_EQ(body.value("primaryType").toString(), QStringLiteral("text"));
    EXPECT_TRUE(backend.clip(card->id().toString(QUuid::WithoutBraces)).has_value());
}

// Where content of a given size travels, and which requests that takes.
TEST_F(ClipPushTest, ContentIsPlacedByItsSize)
{
    struct Case {
        const char* name;
        qsizetype size;
        ClipType type;
        bool accepted;
        QList<QByteArray> requests;
    };
    const QList<QByteArray> inlined = {"PUT /v1/clips"};
    const QList<QByteArray> blob = {"POST /v1/blobs", "PUT /upload", "PUT /v1/clips"};
    // The sizes sit on both sides of each limit. At 65,536 bytes text still goes inline and one
    // byte more turns it into a blob; at 26,214,400 an image is still accepted and one byte more
    // ends the push with no request at all.
    const Case cases[] = {
        {"empty text", 0, ClipType::text, true, inlined},
        {"text at the inline limit", 65'536, ClipType::text, true, inlined},
        {"text one byte over", 65'537, ClipType::text, true, blob},
        {"image at the blob limit", 26'214'400, ClipType::image, true, blob},
        {"image one byte over", 26'214'401, ClipType::image, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        std::shared_ptr<ClipCard> card;
        QByteArray bytes(c.size, 'a');
        if (!bytes.isEmpty())
            bytes[0] = char('0' + (&c - cases)); // a digest of its own for every case
        // Text is the card's own content, while an image's bytes come from the environment's
        // originals. The text is plain ASCII, so its length in characters is also its length in
        // bytes.
        if (c.type == ClipType::text) {
            card = addCard(c.size == 0 ? QString() : QString::fromLatin1(bytes));
        } else {
            card = addCard(QString(), c.type);
            originals.insert(card->id(), bytes);
        }
        // No time limit that matters here: a 25 MB upload on a loaded machine may take longer
        // than a push is usually given, and this case is about where content goes.
        EXPECT_EQ(push(card->id(), 10min), c.accepted);
        EXPECT_EQ(methodsAndPaths(backend.requests()), c.requests);
        if (c.requests == blob) {
            const QJsonObject clip = bodyOf(backend.requests().last());
            EXPECT_FALSE(clip.contains("contentInline"));
            const auto stored = backend.blobBytes(clip.value("blobId").toString());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->size(), c.size);
            // The announced digest has to be that of the full content, since the backend knows a
            // blob by it.
            const QJsonObject create = bodyOf(backend.requests().first());
            EXPECT_EQ(create.value("sha256").toString(),
                      QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
        if (c.requests == inlined) {
            EXPECT_EQ(bodyOf(backend.requests().first()).value("contentInline").toString(),
                      QString::fromLatin1(bytes.left(c.size).toBase64()));
        }
    }
}

// Two cards with equal bytes share one digest. The second push therefore learns that the blob is
// there, skips the upload and refers to the same identifier.
TEST_F(ClipPushTest, ABlobTheBackendAlreadyHasIsNotUploadedAgain)
{
    const QByteArray bytes(70'000, 'x');
    const auto first = addCard(QString(), ClipType::image);
    const auto second = addCard(QString(), ClipType::image);
    originals.insert(first->id(), bytes);
    originals.insert(second->id(), bytes);
    ASSERT_TRUE(push(first->id()));
    const QString blobID = bodyOf(backend.requests().last()).value("blobId").toString();
    backend.clearRequests();

    EXPECT_TRUE(push(second->id()));
    EXPECT_EQ(methodsAndPaths(backend.requests()),
              (QList<QByteArray>{"POST /v1/blobs", "PUT /v1/clips"}));
    EXPECT_EQ(bodyOf(backend.requests().last()).value("blobId").toString(), blobID);
}

TEST_F(ClipPushTest, ABlobAnswerWithoutTicketSendsNoCard)
{
    // The answer says the blob is missing but gives no way to upload it. Sending the card anyway
    // would leave it pointing to a blob without bytes.
    backend.injectFault(Fault::answer("POST", QStringLiteral("/v1/blobs"), 200,
                                      R"({"blobId":"blob-x","alreadyUploaded":false})"));
    const auto card = addCard(QString(), ClipType::image);
    originals.insert(card->id(), QByteArray(70'000, 'y'));
    EXPECT_FALSE(push(card->id()));
    EXPECT_EQ(methodsAndPaths(backend.requests()), (QList<QByteArray>{"POST /v1/blobs"}));
}

TEST_F(ClipPushTest, AnUnreadableOriginalSendsNothing)
{
    // No original is registered for this card, so the environment has no bytes to give.
    const auto card = addCard(QString(), ClipType::image);
    EXPECT_FALSE(push(card->id()));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// Every precondition that fails ends the push before any request.
TEST_F(ClipPushTest, FailedPreconditionsSendNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool asksForCredential;
    };
    // The numbers say how many availability checks pass before one fails. With 1 the second check
    // fails before the credential is asked for; with 2 the third fails once it has been given;
    // with 3 the fourth fails just before sending. The wrong user also shows only after the
    // credential, because its user has to be compared with the local owner.
    const Case cases[] = {
        {"auto-sync off", [this] { autoSync = false; }, false},
        {"a sign-out pending", [this] { availableChecks = 0; }, false},
        {"a sign-out begun after the lease", [this] { availableChecks = 1; }, false},
        {"a sign-out begun while asking", [this] { availableChecks = 2; }, true},
        {"a sign-out begun before sending", [this] { availableChecks = 3; }, true},
        {"no local data owner", [this] { localOwner.reset(); }, false},
        {"another user signed in", [this] { localOwner = QStringLiteral("user-2"); }, true},
        {"no credential", [this] { credential.reset(); }, true},
    };
    const auto card = addCard(QStringLiteral("text"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture and one card, so everything an earlier case changed is put
        // back before the next is arranged.
        autoSync = true;
        availableChecks = -1;
        availabilityChecks = 0;
        localOwner = owner;
        credential = ClipPush::Credential{owner, QStringLiteral("token-1")};
        credentialCalls = 0;
        c.arrange();
        EXPECT_FALSE(push(card->id()));
        EXPECT_TRUE(backend.requests().isEmpty());
        EXPECT_EQ(credentialCalls > 0, c.asksForCredential);
    }
}

TEST_F(ClipPushTest, ALeaseHeldInThisProcessGivesNoPushAndNoCredentialRequest)
{
    const auto card = addCard(QStringLiteral("text"));
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && *held);
    EXPECT_FALSE(push(card->id()));
    // The lease comes before the credential, so a push that cannot have the store does not ask for
    // a token.
    EXPECT_EQ(credentialCalls, 0);
    EXPECT_TRUE(backend.requests().isEmpty());

    // Letting go of the lease is all it takes for the same card to be pushed.
    held->reset();
    EXPECT_TRUE(push(card->id()));
    // The push gave its lease back.
    auto after = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    EXPECT_TRUE(after && *after);
}

// Child: holds the "sync" lease of the store in <dir>, says "held", waits to be killed.
int holdSyncLease(const QStringList& args)
{
    auto lease = StoreLease::acquire(storeIn(args.value(0)), StoreLease::syncPurpose);
    // Ends without printing "held", so the parent's check fails and it does not go on as if the
    // lease were taken.
    if (!lease || !*lease)
        return 2;
    std::printf("held\n");
    // Output to a pipe is buffered, so without the flush the parent would wait in vain for the
    // word while this process sleeps.
    std::fflush(stdout);
    // Keeps the lease for as long as the parent needs it, yet ends by itself if the parent never
    // kills it.
    QThread::sleep(60);
    return 0;
}
// The role name has to be the one passed to startChild below.
PINORA_CHILD_ROLE("hold-sync-lease", holdSyncLease);

TEST_F(ClipPushTest, ALeaseHeldByAnotherProcessGivesNoPush)
{
    const auto card = addCard(QStringLiteral("text"));
    // The child gets the directory and not the store's file, because it builds the same
    // configuration from it with storeIn.
    std::unique_ptr<QProcess> child(
        startChild(QStringLiteral("hold-sync-lease"),
                   QStringList{QFileInfo(configuration.url).absolutePath()}));
    // Pushing before the child says "held" could find the lease still free.
    ASSERT_TRUE(child->waitForReadyRead(15'000));
    ASSERT_TRUE(child->readAllStandardOutput().contains("held"));

    EXPECT_FALSE(push(card->id()));
    EXPECT_EQ(credentialCalls, 0);
    EXPECT_TRUE(backend.requests().isEmpty());

    // A killed process cannot release anything itself, so the push below shows that the lease ends
    // with its holder. The wait matters, since the child may live on for a moment after the kill.
    child->kill();
    child->waitForFinished();
    EXPECT_TRUE(push(card->id()));
}

TEST_F(ClipPushTest, AnUnauthorizedAnswerIsNotRetried)
{
    // The push brings token-1, which the backend no longer accepts. One request in all means there
    // is no second try with a new token.
    backend.setValidTokens({QStringLiteral("another-token")});
    const auto card = addCard(QStringLiteral("text"));
    EXPECT_FALSE(push(card->id()));
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(ClipPushTest, TheTimeLimitEndsASlowBackendOrCredential)
{
    const auto card = addCard(QStringLiteral("text"));
    // A credential that does not come in time is no credential: nothing is sent. Looked at
    // first, while no other push has a request on its way: one a push gave up on can
    // reach the backend after the push has ended.
    credentialDelayMs = 3'000;
    EXPECT_FALSE(push(card->id(), 100ms));
    EXPECT_EQ(credentialCalls, 1);
    EXPECT_TRUE(backend.requests().isEmpty());

    credentialDelayMs = 0;
    backend.injectFault(Fault::delay("PUT", QStringLiteral("/v1/clips/"), 3'000));
    EXPECT_FALSE(push(card->id(), 100ms));
    // The second call shows that this push got past the credential and ran out of time on the
    // delayed request.
    EXPECT_EQ(credentialCalls, 2);
}

TEST_F(ClipPushTest, TheCallersCancellationEndsThePush)
{
    const auto card = addCard(QStringLiteral("text"));
    backend.injectFault(Fault::delay("PUT", QStringLiteral("/v1/clips/"), 3'000));
    CancellationSource caller;
    // The timer's handler owns a copy of the source, and cancelling the copy has to reach the
    // token handed to the push.
    QTimer::singleShot(50, [caller] { caller.cancel(); });
    // The backend would answer after 3 seconds, well within the limit of 8, so only the
    // cancellation can make this push fail.
    EXPECT_FALSE(push(card->id(), 8s, caller.token()));
}

TEST_F(ClipPushTest, TheStoreIsLeftAsItWas)
{
    const auto card = addCard(QStringLiteral("text"));
    const QDateTime updatedAt = card->updatedAt();
    ASSERT_TRUE(push(card->id()));

    // A separate context reads what is on disk; the fixture's own context could still show its
    // objects as they were before the push.
    auto reader = ClipStore::makeReadingContext(configuration);
    ASSERT_TRUE(reader);
    FetchDescriptor<ClipCard> all;
    auto cards = (*reader)->fetch(all);
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 1);
    const auto& stored = cards->first();
    // Even after a successful push the card stays flagged and is not marked as known to the
    // backend. The push records nothing, so a later sync still finds the card waiting.
    EXPECT_TRUE(stored->needsSync());
    EXPECT_TRUE(stored->extensionUploadPending());
    EXPECT_FALSE(stored->serverKnown());
    EXPECT_FALSE(stored->pushAttempted());
    EXPECT_EQ(stored->updatedAt(), updatedAt);
    EXPECT_FALSE(stored->blobID().has_value());
}

// What is read of a card, and which cards are not pushed at all.
class ClipPushSnapshotTest : public ClipPushTest {
protected:
    // Reads through a new context on the store, so changes to a card or folder count only once
    // they are saved.
    std::optional<ClipPush::Snapshot> snapshot(const QUuid& id)
    {
        auto reader = ClipStore::makeReadingContext(configuration);
        EXPECT_TRUE(reader);
        auto made = ClipPush::Snapshot::make(id, **reader, deviceID);
        EXPECT_TRUE(made);
        return made ? *made : std::nullopt;
    }
};

TEST_F(ClipPushSnapshotTest, CardsThatMustNotBePushedGiveNoSnapshot)
{
    struct Case {
        const char* name;
        std::function<void(ClipCard&, Folder&)> arrange;
    };
    // Each case breaks one condition on an otherwise good card. The card awaiting its text has a
    // blob identifier but no content, so pushing it as it stands would send an empty text.
    const Case cases[] = {
        {"deleted", [](ClipCard& c, Folder&) { c.setDeletedAt(QDateTime::currentDateTimeUtc()); }},
        {"not flagged for sync", [](ClipCard& c, Folder&) { c.setNeedsSync(false); }},
        {"not an extension's upload",
         [](ClipCard& c, Folder&) { c.setExtensionUploadPending(false); }},
        {"in no folder", [](ClipCard& c, Folder&) { c.setFolderID(std::nullopt); }},
        {"awaiting its text",
         [](ClipCard& c, Folder&) {
             c.setContent(QString());
             c.setBlobID(QStringLiteral("blob-1"));
         }},
        {"in a folder the backend does not know",
         [](ClipCard&, Folder& f) { f.setServerKnown(false); }},
        {"in a deleted folder",
         [](ClipCard&, Folder& f) { f.setDeletedAt(QDateTime::currentDateTimeUtc()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two cases alter the shared folder, so it is made usable again before each new
        // card.
        folder->setServerKnown(true);
        folder->setDeletedAt(std::nullopt);
        const auto card = addCard(QStringLiteral("text"));
        c.arrange(*card, *folder);
        ASSERT_TRUE(context->save());
        EXPECT_FALSE(snapshot(card->id()).has_value());
    }
    // An identifier that no card has gives nothing, and it is not an error either.
    EXPECT_FALSE(snapshot(QUuid::createUuid()).has_value());
}

TEST_F(ClipPushSnapshotTest, TheRequestCarriesTheCardCutToTheWireLimits)
{
    const auto card = addCard(QStringLiteral("body"), ClipType::link);
    // 1,023 ASCII bytes and then a two-byte character: the cut keeps the ASCII only.
    card->setTitle(QString(1'023, QLatin1Char('t')) + QStringLiteral("é and more"));
    // 130 characters are cut to 128.
    card->setCanonicalUTI(QString(130, QLatin1Char('u')));
    card->setSortKey(QStringLiteral("m0005"));
    card->setRepresentations({{QStringLiteral("text/uri-list"), QStringLiteral("public.url"),
                               QByteArray("https://example.com"), false}});
    ASSERT_TRUE(context->save());

    const auto made = snapshot(card->id());
    ASSERT_TRUE(made);
    const ClipUpsertDTO& request = made->request;
    EXPECT_EQ(request.title, QString(1'023, QLatin1Char('t')));
    EXPECT_EQ(request.canonicalUti, QString(128, QLatin1Char('u')));
    EXPECT_EQ(request.primaryType, QStringLiteral("link"));
    EXPECT_EQ(request.sortKey, QStringLiteral("m0005"));
    EXPECT_EQ(request.deviceId, deviceID);
    EXPECT_EQ(request.createdAt, card->createdAt());
    EXPECT_EQ(request.updatedAt, card->updatedAt());
    // The request has no content yet. The body is kept beside it, and the push later decides by
    // size whether it goes inline or as a blob.
    EXPECT_FALSE(request.contentInline || request.blobId);
    ASSERT_EQ(request.representations.size(), 1);
    EXPECT_EQ(request.representations.first().data,
              QString::fromLatin1(QByteArray("https://example.com").toBase64()));
    EXPECT_EQ(made->body, ClipPush::Body(ClipPush::TextBody{"body"}));

    // An image with no text and a blob identifier still gives a snapshot, unlike a text card in
    // that state, because its bytes come from the original file.
    const auto image = addCard(QString(), ClipType::image);
    image->setBlobID(QStringLiteral("blob-1"));
    ASSERT_TRUE(context->save());
    const auto imageSnapshot = snapshot(image->id());
    ASSERT_TRUE(imageSnapshot);
    EXPECT_EQ(imageSnapshot->body, ClipPush::Body(ClipPush::OriginalFileBody{}));
}

// An identity service as an extension finds it.
class FakeIdentity : public IdentityClient {
public:
    bool configured = false;
    bool groupRefused = false;
    std::optional<QString> user = QStringLiteral("user-1");
    bool tokenFails = false;
    // Keeps the forceRefresh argument of each token request in order, so a test can see both how
    // many were made and of which kind.
    QList<bool> tokenRequests;

    bool hasDefaultApp() const override { return configured; }
    Status useUserAccessGroup(const QString&) override
    {
        // Refuses with an error, as when the shared sign-in cannot be reached from this process.
        if (groupRefused)
            return Error{QStringLiteral("keychain"), -34018, QStringLiteral("refused")};
        return {};
    }
    void configureDefaultApp() override { configured = true; }
    std::optional<QString> currentUserID() const override { return user; }
    QCoro::Task<Result<QString>> idToken(bool forceRefresh) override
    {
        tokenRequests.append(forceRefresh);
        if (tokenFails)
            co_return Error{QStringLiteral("auth"), 17, QStringLiteral("no token")};
        co_return QStringLiteral("id-token");
    }
};

TEST(ClipPushCredential, TheSignedInUsersCachedTokenOrNothing)
{
    struct Case {
        const char* name;
        std::function<void(FakeIdentity&)> arrange;
        bool gives;
    };
    // The identity starts out unconfigured in every case. Each arrangement after the first breaks
    // one step: joining the shared group, finding a user or getting a token.
    const Case cases[] = {
        {"signed in, configured here first", [](FakeIdentity&) {}, true},
        {"shared group refused", [](FakeIdentity& i) { i.groupRefused = true; }, false},
        {"signed out", [](FakeIdentity& i) { i.user.reset(); }, false},
        {"no token", [](FakeIdentity& i) { i.tokenFails = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto identity = std::make_shared<FakeIdentity>();
        c.arrange(*identity);
        auto task = ClipPush::liveCredential(identity);
        const auto credential = run(std::move(task));
        ASSERT_TRUE(credential);
        // Holds for the failing cases too, so the app is configured even where the shared group is
        // then refused.
        EXPECT_TRUE(identity->configured);
        EXPECT_EQ(credential->has_value(), c.gives);
        if (c.gives) {
            EXPECT_EQ((*credential)->userID, QStringLiteral("user-1"));
            EXPECT_EQ((*credential)->token, QStringLiteral("id-token"));
            // Exactly one request, without a forced refresh, so a token the service already holds
            // can be used.
            EXPECT_EQ(identity->tokenRequests, QList<bool>{false});
        }
    }
}

} // namespace
