/*
 * Runs one browser sign-in at a time as a coroutine that parks until an outcome is reported.
 * signIn checks the configuration, puts an Attempt in m_attempt, opens the authorize page and
 * suspends. A matching link, cancel, the timeout or a failed browser start all go through finish,
 * which detaches the attempt, records the outcome and wakes the coroutine. The coroutine then
 * reads the token from the link and exchanges it with the identity client; by then m_attempt is
 * empty, so cancel no longer reaches it.
 */
#include "AppleWebSignInService.h"

#include "IdentityServiceClient.h"
#include "Log.h"
#include "SuspendedWaiters.h"

#include <QPointer>
#include <QTimer>

namespace pinora {

struct AppleWebSignInService::Attempt {
    // Parent of the attempt's timer, so that ending the attempt stops it.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    AppleWebAuthorization authorization;
    std::optional<pinora::Result<QString, SignInError>> outcome;
    SuspendedWaiters waiters;

    explicit Attempt(AppleWebAuthorization authorization) : authorization(std::move(authorization))
    {
    }
};

AppleWebSignInService::AppleWebSignInService(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

AppleWebSignInService::~AppleWebSignInService()
{
    cancel();
}

bool AppleWebSignInService::isAppleCallback(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.scheme() == QLatin1String("pinora") && parsed.host() == QLatin1String("auth") &&
           parsed.path() == QLatin1String("/apple");
}

// Both output parameters are written only when nothing is returned; on a fault they keep their old
// values.
std::optional<SignInError> AppleWebSignInService::checkedConfiguration(QString* clientID,
                                                                       QUrl* redirect) const
{
    const AppleWebConfiguration configuration =
        m_services.configuration ? m_services.configuration() : AppleWebConfiguration{};
    if (!configuration.clientID || !configuration.redirectURI)
        return SignInError(AuthError::notConfigured());
    const QUrl url(*configuration.redirectURI, QUrl::StrictMode);
    if (!url.isValid())
        return SignInError(AuthError::notConfigured());
    // "$(" is a build variable that was never filled in.
    if (configuration.clientID->isEmpty() || configuration.clientID->contains(QLatin1String("$(")))
        return SignInError(AuthError::notConfigured());
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return SignInError(AuthError::notConfigured());
    *clientID = *configuration.clientID;
    *redirect = url;
    return std::nullopt;
}

void AppleWebSignInService::cancel()
{
    finish(SignInError::cancelled());
}

void AppleWebSignInService::finish(pinora::Result<QString, SignInError> outcome)
{
    // Detaching first makes a nested finish, say from a slot on waitingChanged, return at the null
    // check. The local pointer keeps the attempt alive until its waiters have run.
    std::shared_ptr<Attempt> attempt = std::exchange(m_attempt, nullptr);
    if (!attempt)
        return;
    // Must be set before resumeAll, because the resumed signIn dereferences it at once.
    attempt->outcome = std::move(outcome);
    attempt->owner.reset();
    emit waitingChanged();
    attempt->waiters.resumeAll();
}

bool AppleWebSignInService::handleCallback(const QString& url)
{
    if (!m_attempt) {
        qCWarning(log::auth(), "apple sign-in callback dropped: no sign-in waiting");
        return false;
    }
    // A link without this attempt's state is not the answer to it (an old tab, or another
    // program): it neither signs in nor ends the wait.
    const auto parameters = AppleWebAuthorization::callbackParameters(url);
    if (!parameters ||
        parameters->value(QStringLiteral("state")) != m_attempt->authorization.state()) {
        qCWarning(log::auth(), "apple sign-in callback dropped: not for the waiting sign-in");
        return false;
    }
    // The whole link is the success value. True means only that the wait is over: signIn still has
    // to extract a token from the link and may fail.
    finish(url);
    return true;
}

QCoro::Task<std::optional<SignInError>> AppleWebSignInService::signIn()
{
    // A sign-in left waiting (the browser tab closed without a word) never blocks the next.
    cancel();
    QString clientID;
    QUrl redirect;
    if (auto fault = checkedConfiguration(&clientID, &redirect))
        co_return fault;

    auto attempt = std::make_shared<Attempt>(
        AppleWebAuthorization(clientID, redirect, m_services.authorizeEndpoint));
    m_attempt = attempt;
    emit waitingChanged();
    const QPointer<AppleWebSignInService> self(this);
    const std::weak_ptr<Attempt> weak = attempt;
    QTimer::singleShot(m_services.timeout, attempt->owner.get(), [self, weak] {
        const std::shared_ptr<Attempt> current = weak.lock();
        // Comparing attempts keeps the timer of an earlier sign-in from ending a later one.
        if (self && current && self->m_attempt == current)
            self->finish(SignInError::cancelled());
    });
    if (!m_services.openBrowser || !m_services.openBrowser(attempt->authorization.url())) {
        // openBrowser is outside code and may already have led to a cancel or a new sign-in, so
        // only an attempt that is still current is failed here.
        if (m_attempt == attempt)
            finish(SignInError(AuthError::invalidResponse()));
    }

    // The outcome may already be there, for instance after a failed browser start. resumeAll has
    // then run already, so the condition must be false or nothing would wake this wait.
    auto ended = attempt->waiters.until(!attempt->outcome.has_value());
    co_await ended;
    if (!*attempt->outcome)
        co_return attempt->outcome->error();
    const QString callback = **attempt->outcome;
    const auto result = attempt->authorization.result(callback);
    if (!result)
        co_return result.error();
    // Up to here only the local attempt was used, which outlives the service; m_services below
    // needs the service itself.
    if (!self)
        co_return SignInError::cancelled();

    auto exchange = m_services.identity.signIn(IdentityCredential::apple(
        result->idToken, attempt->authorization.rawNonce(), result->fullName));
    const Status signedIn = co_await exchange;
    if (!signedIn)
        co_return SignInError(signedIn.error());
    co_return std::nullopt;
}

} // namespace pinora
