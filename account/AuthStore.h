#pragma once

#include "AccountTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace pinora {

class AppleWebSignInService;
class GoogleAccountSignInService;
class GoogleSignInFlow;
class IdentityServiceClient;

// Who is signed in, for the whole program: a mirror of the identity client's user that the
// views, the sync engine and the settings read, plus the account commands. One per process,
// made by the application shell and handed to the views.
//
// Until the keychain has answered at start the account is not known: `user` is absent but
// `isAccountKnown` is false, and the owner hook is not called. Nothing may treat that as a
// sign-out (and reset the local data): only a known account is signed in or signed out.
//
// GUI thread only. Every property notifies only on a real change.
class AuthStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(bool isAccountKnown READ isAccountKnown NOTIFY isAccountKnownChanged)
    Q_PROPERTY(
        bool isIdentityConfigured READ isIdentityConfigured NOTIFY isIdentityConfiguredChanged)
    Q_PROPERTY(QString userID READ userIDText NOTIFY userChanged)
    Q_PROPERTY(QString email READ emailText NOTIFY userChanged)

public:
    struct Services {
        IdentityServiceClient& identity;
        AppleWebSignInService& apple;
        GoogleAccountSignInService& google;
        GoogleSignInFlow& googleFlow;
    };
    using UserIDChange = std::function<void(const std::optional<QString>&)>;

    explicit AuthStore(Services services, QObject* parent = nullptr);

    const std::optional<AuthUser>& user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    bool isAccountKnown() const { return m_isAccountKnown; }
    bool isIdentityConfigured() const { return m_isIdentityConfigured; }
    std::optional<QString> userID() const;

    // Called, once the account is known, with the new user id whenever it changes
    // (absent when signed out); a new e-mail or method alone never calls it.
    void setOnUserIDChange(UserIDChange hook) { m_onUserIDChange = std::move(hook); }

    // Binds the store to the identity client, once the client is configured: follows its
    // user from now on. A second call changes nothing.
    void start();

    // Nothing once the identity service has the user (the store then follows shortly);
    // else why not: AuthError::notConfigured before start, the flows' own errors otherwise,
    // the user's cancellation as SignInError::cancelled().
    QCoro::Task<std::optional<SignInError>> signInWithApple();
    QCoro::Task<std::optional<SignInError>> signInWithGoogle();
    // Ends a sign-in under way, whether its browser page waits or the answer is being
    // exchanged for a session; its caller gets the cancellation and nobody is signed in.
    Q_INVOKABLE void cancelSignIn();

    // Signs out of the identity service, then of the Google flow, then forgets the user.
    // When the identity service refuses (its keychain entry could not be removed), its
    // error comes back and nothing else changes.
    QCoro::Task<std::optional<SignInError>> signOut();

signals:
    void userChanged();
    void isAccountKnownChanged();
    void isIdentityConfiguredChanged();

private:
    using Flow = std::function<QCoro::Task<std::optional<SignInError>>(Services)>;
    QCoro::Task<std::optional<SignInError>> signInThrough(Flow flow);
    void follow();
    void setUser(std::optional<AuthUser> user);
    QString userIDText() const { return m_user ? m_user->uid : QString(); }
    QString emailText() const { return m_user ? m_user->email.value_or(QString()) : QString(); }

    Services m_services;
    std::optional<AuthUser> m_user;
    bool m_isAccountKnown = false;
    bool m_isIdentityConfigured = false;
    bool m_following = false;
    UserIDChange m_onUserIDChange;
};

} // namespace pinora
