#pragma once

#include "AuthProviding.h"
#include "CancellationToken.h"
#include "ClipDTO.h"
#include "HttpSession.h"
#include "ModelConfiguration.h"
#include "Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pinora {

class IdentityClient;
class ModelContext;

// Uploads one card the moment an app extension has stored it, outside the sync engine's
// rounds. Best effort: true when the backend took the card, false otherwise; nothing is
// thrown, logged or written to the store, so the card keeps its flags and the engine's
// next round sends it again whatever happened here.
namespace ClipPush {

// The signed-in user and an ID token of theirs.
struct Credential {
    QString userID;
    QString token;
};

// Everything the push takes from outside; tests replace any piece.
struct Environment {
    using CredentialSource =
        std::function<QCoro::Task<std::optional<Credential>>(CancellationToken)>;
    using OriginalReader = std::function<std::optional<QByteArray>(const QUuid&)>;

    std::function<bool()> isAutoSyncEnabled;
    // False while a sign-out is pending.
    std::function<bool()> accountIsAvailable;
    std::function<std::optional<QString>()> localDataOwner;
    ModelConfiguration configuration;
    // May stop early when the token fires; the push stops waiting for it anyway.
    CredentialSource credential;
    // The card's original blob file; called off the GUI thread.
    OriginalReader original;
    std::shared_ptr<http::Session> session;
    std::function<QUrl()> baseURL;
    std::function<QString()> deviceID;

    // The shared container's preferences, store and blob files, the default session and
    // the backend configuration, with credentials from `identity`.
    static Environment live(std::shared_ptr<IdentityClient> identity);
};

// Hands out the one token it was made with, also when asked to refresh: a push never
// obtains a fresh token.
class SnapshotTokenAuth final : public AuthProviding {
public:
    explicit SnapshotTokenAuth(QString token) : m_token(std::move(token)) {}
    QCoro::Task<BackendResult<QString>> idToken(bool forceRefresh) override;

private:
    QString m_token;
};

// The content to send: the card's own text as UTF-8, or its original blob file.
struct TextBody {
    QByteArray data;
    friend bool operator==(const TextBody&, const TextBody&) = default;
};
struct OriginalFileBody {
    friend bool operator==(const OriginalFileBody&, const OriginalFileBody&) = default;
};
using Body = std::variant<TextBody, OriginalFileBody>;

// What would be sent for a card.
struct Snapshot {
    // contentInline and blobId are left empty; the push fills one.
    ClipUpsertDTO request;
    Body body;

    // Nothing when the card must not be pushed: missing, deleted, not flagged both for
    // sync and as an extension's upload, in no folder, awaiting its content, or in a
    // folder that is deleted or not yet on the backend. Only fetch errors fail.
    static Result<std::optional<Snapshot>> make(const QUuid& clipID, ModelContext& context,
                                                const QString& deviceID);
};

inline constexpr std::chrono::milliseconds defaultTimeLimit{8000};
// The clip upsert's own limit, in seconds.
inline constexpr double clipRequestTimeout = 8;

// The push with its live environment and the default time limit.
QCoro::Task<bool> push(QUuid clipID, std::shared_ptr<IdentityClient> identity);

// The push within `timeout`; it also ends, with false, when `caller` fires.
QCoro::Task<bool> push(QUuid clipID, std::chrono::milliseconds timeout, Environment environment,
                       CancellationToken caller = {});

// The live preconditions only (auto-sync on, no sign-out pending, a local data owner on
// record): no store, no network, no lease.
bool mayAttempt();

// The credential of the identity service's signed-in user, with the sign-in kept in the
// keychain group shared with the main program; nothing on any failure.
QCoro::Task<std::optional<Credential>> liveCredential(std::shared_ptr<IdentityClient> identity);

} // namespace ClipPush
} // namespace pinora
