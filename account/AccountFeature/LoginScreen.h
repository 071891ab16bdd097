#pragma once

#include "AccountTypes.h"
#include "AuthStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace pinora {

// What the login screen decides: which sign-in runs, the error line, whether the buttons
// are busy, and when a sheet closes. One per login view.
//
// While a browser sign-in waits, Cancel stays available: the browser never tells the
// program that its tab was closed, so Cancel (and Escape, and closing the sheet) ends the
// waiting sign-in quietly instead of leaving the user stuck behind disabled buttons.
//
// GUI thread only. Every property notifies only on a real change.
class LoginScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::AuthStore* auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(bool embeddedInOnboarding MEMBER m_embeddedInOnboarding NOTIFY variantChanged)
    Q_PROPERTY(bool brandedForSettings MEMBER m_brandedForSettings NOTIFY variantChanged)
    Q_PROPERTY(Variant variant READ variant NOTIFY variantChanged)
    Q_PROPERTY(bool usesBrandCanvas READ usesBrandCanvas NOTIFY variantChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdentityConfigured READ isIdentityConfigured NOTIFY authStateChanged)
    Q_PROPERTY(bool buttonsEnabled READ buttonsEnabled NOTIFY buttonsChanged)

public:
    enum class Variant { Embedded, PlainSheet, BrandedSheet };
    Q_ENUM(Variant)

    using Operation = std::function<QCoro::Task<std::optional<SignInError>>()>;

    explicit LoginScreen(QObject* parent = nullptr);

    AuthStore* auth() const { return m_auth; }
    void setAuth(AuthStore* auth);

    // Embedded wins over branded when both are set.
    Variant variant() const;
    bool usesBrandCanvas() const { return m_embeddedInOnboarding || m_brandedForSettings; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isBusy() const { return m_isBusy; }
    bool isIdentityConfigured() const;
    bool buttonsEnabled() const { return !m_isBusy && isIdentityConfigured(); }

    // The Apple button is white on the brand canvas and in dark appearance, else black.
    Q_INVOKABLE static bool appleButtonIsWhite(bool usesBrandCanvas, bool dark)
    {
        return usesBrandCanvas || dark;
    }

    // The error line for a failed sign-in; nothing for the user's cancellation.
    static std::optional<QString> errorText(const SignInError& error);

    // Runs one sign-in: nothing while one runs; the old error line goes at once.
    void runSignIn(Operation operation);
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void signInWithGoogle();
    // Cancel, Escape or the sheet closing: a sign-in under way ends quietly, then the sheet
    // closes. The embedded page stays.
    Q_INVOKABLE void cancel();
    // Ends a sign-in under way quietly, whether its browser page waits or the answer is
    // being exchanged; nothing else. The embedded page's way out of a sign-in.
    Q_INVOKABLE void cancelSignIn();

signals:
    void authChanged();
    void variantChanged();
    void errorMessageChanged();
    void isBusyChanged();
    void authStateChanged();
    void buttonsChanged();
    // A sheet asks to be closed: Cancel, or the account became signed in.
    void dismissRequested();

private:
    using StoreCommand = QCoro::Task<std::optional<SignInError>> (AuthStore::*)();
    Operation storeCommand(StoreCommand command) const;
    static QCoro::Task<void> run(QPointer<LoginScreen> self, Operation operation);
    void setBusy(bool busy);
    void setErrorMessage(std::optional<QString> message);
    void accountChanged();
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }

    QPointer<AuthStore> m_auth;
    bool m_embeddedInOnboarding = false;
    bool m_brandedForSettings = false;
    std::optional<QString> m_errorMessage;
    bool m_isBusy = false;
    bool m_wasSignedIn = false;
    QMetaObject::Connection m_userConnection;
    QMetaObject::Connection m_configuredConnection;
};

} // namespace pinora
