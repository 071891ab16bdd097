/*
 * Runs the sign-ins of one login view and keeps its busy flag, error line and sheet closing in
 * step with the account store. Both provider buttons wrap a store method with storeCommand and
 * pass it to runSignIn, which admits one operation at a time and awaits it in run. The operation's
 * result decides the error line and ends the busy state. Closing a sheet depends instead on the
 * store's userChanged signal, compared with the remembered signed-in state.
 */
#include "LoginScreen.h"

#include "AuthStore.h"
#include "IdentityServiceClient.h"
#include "L10n.h"
#include "ScreenReader.h"

namespace pinora {

namespace {

QString domainAndCode(const Error& error)
{
    return QStringLiteral("%1 %2").arg(error.domain).arg(error.code);
}

} // namespace

LoginScreen::LoginScreen(QObject* parent) : QObject(parent)
{
    connect(this, &LoginScreen::variantChanged, this, &LoginScreen::buttonsChanged);
}

void LoginScreen::setAuth(AuthStore* auth)
{
    if (m_auth == auth)
        return;
    // The old store must stop driving this screen before the new one is connected. On the first
    // call both connections are still default ones, and disconnecting those does nothing.
    disconnect(m_userConnection);
    disconnect(m_configuredConnection);
    m_auth = auth;
    // The baseline comes from the new store, so one that is already signed in does not close the
    // sheet at its next userChanged.
    m_wasSignedIn = auth && auth->isSignedIn();
    if (auth) {
        m_userConnection =
            connect(auth, &AuthStore::userChanged, this, &LoginScreen::accountChanged);
        m_configuredConnection =
            connect(auth, &AuthStore::isIdentityConfiguredChanged, this, [this] {
                emit authStateChanged();
                emit buttonsChanged();
            });
    }
    emit authChanged();
    emit authStateChanged();
    emit buttonsChanged();
}

LoginScreen::Variant LoginScreen::variant() const
{
    if (m_embeddedInOnboarding)
        return Variant::Embedded;
    return m_brandedForSettings ? Variant::BrandedSheet : Variant::PlainSheet;
}

bool LoginScreen::isIdentityConfigured() const
{
    return m_auth && m_auth->isIdentityConfigured();
}

void LoginScreen::accountChanged()
{
    // Only a change to signed in closes a sheet: one opened while signed in stays.
    const bool signedIn = m_auth && m_auth->isSignedIn();
    // Signed out to signed in counts once. A userChanged from signed in to signed in, such as
    // changed user details, does not, and after a sign-out the next sign-in counts again.
    const bool becameSignedIn = signedIn && !m_wasSignedIn;
    m_wasSignedIn = signedIn;
    if (becameSignedIn && variant() != Variant::Embedded)
        emit dismissRequested();
}

std::optional<QString> LoginScreen::errorText(const SignInError& error)
{
    if (error.isCancellation())
        return std::nullopt;
    if (const AuthError* auth = error.auth()) {
        switch (auth->kind) {
        case AuthError::Kind::notConfigured:
        case AuthError::Kind::notSignedIn:
            return l10n::text(QStringLiteral("login.error.notConfigured"));
        case AuthError::Kind::invalidResponse:
            return l10n::text(QStringLiteral("login.error.invalidResponse"));
        case AuthError::Kind::credentialsRejected:
            return l10n::text(QStringLiteral("login.email.error.failed"));
        case AuthError::Kind::rejected:
            return l10n::tr(QStringLiteral("login.error.rejected %@"),
                            auth->underlying ? domainAndCode(*auth->underlying) : QString());
        }
    }
    // Every kind above returns, so this is reached only when auth() is null. The variant then
    // holds an Error and other() can be dereferenced.
    return IdentityErrors::description(*error.other());
}

void LoginScreen::runSignIn(Operation operation)
{
    if (m_isBusy)
        return;
    setErrorMessage(std::nullopt);
    setBusy(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    run(QPointer<LoginScreen>(this), std::move(operation));
}

// Static and given a QPointer because the view may be destroyed while the sign-in waits. The
// operation is taken by value so that it lives in this coroutine's frame until the end, which
// storeCommand's lambda relies on for its captures.
QCoro::Task<void> LoginScreen::run(QPointer<LoginScreen> self, Operation operation)
{
    auto signingIn = operation();
    const std::optional<SignInError> failure = co_await signingIn;
    // No member may be touched after the wait before this test.
    if (!self)
        co_return;
    if (failure) {
        if (auto text = errorText(*failure)) {
            self->setErrorMessage(*text);
            ScreenReader::announce(*text);
        }
    }
    self->setBusy(false);
}

void LoginScreen::signInWithApple()
{
    runSignIn(storeCommand(&AuthStore::signInWithApple));
}

void LoginScreen::signInWithGoogle()
{
    runSignIn(storeCommand(&AuthStore::signInWithGoogle));
}

LoginScreen::Operation LoginScreen::storeCommand(StoreCommand command) const
{
    // A lambda coroutine reads its captures from the closure, not from its own frame, so the
    // closure has to outlive the wait; run sees to that. The store is held weakly, and one gone
    // before the start gives notConfigured.
    return [auth = m_auth, command]() -> QCoro::Task<std::optional<SignInError>> {
        if (!auth)
            co_return SignInError(AuthError::notConfigured());
        auto signingIn = (auth.data()->*command)();
        auto failure = co_await signingIn;
        co_return failure;
    };
}

void LoginScreen::cancel()
{
    // The busy flag is not cleared here: run clears it once the cancelled operation has returned.
    cancelSignIn();
    if (variant() != Variant::Embedded)
        emit dismissRequested();
}

void LoginScreen::cancelSignIn()
{
    if (m_isBusy && m_auth)
        m_auth->cancelSignIn();
}

void LoginScreen::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
    emit buttonsChanged();
}

void LoginScreen::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace pinora
