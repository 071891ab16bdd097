/*
 * Mirrors the identity client's user into m_user and tells views and the owner hook about changes.
 * After start, each signInStateChanged runs follow, which translates the client's state and hands
 * the user to setUser, the one place that writes m_user. The sign-in commands only run a
 * provider's flow and return its error; the new user arrives through follow. signOut clears the
 * user directly once the identity service has agreed.
 */
#include "AuthStore.h"

#include "AppleWebSignInService.h"
#include "GoogleAccountSignInService.h"
#include "IdentityServiceClient.h"

namespace pinora {

AuthStore::AuthStore(Services services, QObject* parent) : QObject(parent), m_services(services) {}

std::optional<QString> AuthStore::userID() const
{
    if (!m_user)
        return std::nullopt;
    return m_user->uid;
}

void AuthStore::start()
{
    if (!m_isIdentityConfigured) {
        m_isIdentityConfigured = true;
        emit isIdentityConfiguredChanged();
    }
    // The guard keeps a repeated start from connecting twice, which would run follow twice per
    // signal.
    if (!m_following) {
        m_following = true;
        connect(&m_services.identity, &IdentityServiceClient::signInStateChanged, this,
                &AuthStore::follow);
    }
    // The client may have settled its state before the connection existed, and no signal would
    // then report it.
    follow();
}

void AuthStore::follow()
{
    const IdentityServiceClient& identity = m_services.identity;
    if (identity.state() == IdentityServiceClient::SignInState::unknown) {
        // Known once stays known: only the keychain read at start can leave it open.
        if (!m_isAccountKnown)
            setUser(std::nullopt);
        return;
    }
    const std::optional<IdentityUser>& current = identity.currentUser();
    const bool becameKnown = !m_isAccountKnown;
    // Set before setUser, which skips the hook while the account is unknown. isAccountKnownChanged
    // comes last, so its listeners already see the user. If the first answer is that nobody is
    // signed in, only that signal fires, since the user was absent before too.
    m_isAccountKnown = true;
    setUser(current ? std::optional<AuthUser>(authUser(*current)) : std::nullopt);
    if (becameKnown)
        emit isAccountKnownChanged();
}

void AuthStore::setUser(std::optional<AuthUser> user)
{
    // Taken before m_user is overwritten. A changed e-mail under the same uid emits userChanged
    // but leaves both ids equal, so the hook stays silent.
    const std::optional<QString> previousID = userID();
    if (m_user != user) {
        m_user = std::move(user);
        emit userChanged();
    }
    if (!m_isAccountKnown)
        return;
    const std::optional<QString> newID = userID();
    if (previousID != newID && m_onUserIDChange)
        m_onUserIDChange(newID);
}

QCoro::Task<std::optional<SignInError>> AuthStore::signInWithApple()
{
    return signInThrough([](Services services) { return services.apple.signIn(); });
}

QCoro::Task<std::optional<SignInError>> AuthStore::signInWithGoogle()
{
    return signInThrough([](Services services) { return services.google.signIn(); });
}

QCoro::Task<std::optional<SignInError>> AuthStore::signInThrough(Flow flow)
{
    if (!m_isIdentityConfigured)
        co_return SignInError(AuthError::notConfigured());
    auto signingIn = flow(m_services);
    auto failure = co_await signingIn;
    co_return failure;
}

void AuthStore::cancelSignIn()
{
    // The store does not record which provider is running, so both are told; the one without a
    // waiting sign-in ignores it.
    m_services.apple.cancel();
    m_services.google.cancel();
    // Past the browser page the provider's answer is already being exchanged for a
    // session: that exchange is dropped too, or the user would be signed in after all.
    m_services.identity.abandonSignIns();
}

QCoro::Task<std::optional<SignInError>> AuthStore::signOut()
{
    if (!m_isIdentityConfigured)
        co_return SignInError(AuthError::notConfigured());
    QPointer<AuthStore> self(this);
    auto signingOut = m_services.identity.signOut();
    const Status signedOut = co_await signingOut;
    if (!signedOut)
        co_return SignInError(signedOut.error());
    // The store was destroyed during the wait. The identity sign-out did succeed, so this is still
    // reported as success.
    if (!self)
        co_return std::nullopt;
    m_services.googleFlow.signOut();
    const bool becameKnown = !m_isAccountKnown;
    m_isAccountKnown = true;
    // If follow has already cleared the user, this finds no difference and notifies nobody a
    // second time.
    setUser(std::nullopt);
    if (becameKnown)
        emit isAccountKnownChanged();
    co_return std::nullopt;
}

} // namespace pinora
