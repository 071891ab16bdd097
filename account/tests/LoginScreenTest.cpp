#include "LoginScreen.h"
#include "AccountFixture.h"
#include "L10n.h"
#include "MemoryAppearanceSource.h"
#include "QmlHarness.h"
#include "ScreenReader.h"
#include "Theme.h"

#include "NextSignal.h"

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// An operation the test ends by hand, as a browser page that waits for the user.
class PendingOperation : public QObject {
    Q_OBJECT
public:
    int started = 0;
    bool running = false;
    std::optional<SignInError> answer;

    LoginScreen::Operation operation()
    {
        return [this]() -> QCoro::Task<std::optional<SignInError>> {
            ++started;
            running = true;
            co_await http::NextSignal(this, &PendingOperation::ended);
            running = false;
            co_return answer;
        };
    }
    void end(std::optional<SignInError> value)
    {
        answer = std::move(value);
        emit ended();
    }

signals:
    void ended();
};

bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

} // namespace

TEST(LoginErrorText, EachFailureHasItsLineAndCancellationNone)
{
    l10n::setTable({{QStringLiteral("login.error.rejected %@"), QStringLiteral("Refused (%@)")}});
    const Error identity{QStringLiteral("identity"), 400, QStringLiteral("INVALID_IDP_RESPONSE")};
    const struct {
        const char* name;
        SignInError error;
        std::optional<QString> line;
    } cases[] = {
        {"cancellation", SignInError::cancelled(), std::nullopt},
        {"not configured", AuthError::notConfigured(), QStringLiteral("login.error.notConfigured")},
        {"not signed in", AuthError::notSignedIn(), QStringLiteral("login.error.notConfigured")},
        {"invalid response", AuthError::invalidResponse(),
         QStringLiteral("login.error.invalidResponse")},
        {"credentials rejected", AuthError::credentialsRejected(),
         QStringLiteral("login.email.error.failed")},
        {"rejected", AuthError::rejected(Error{QStringLiteral("google.signin"), 1, QString()}),
         QStringLiteral("Refused (google.signin 1)")},
        {"other error", identity, QStringLiteral("INVALID_IDP_RESPONSE")},
        {"other error without text", Error{QStringLiteral("posix"), 5, QString()},
         QStringLiteral("posix 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoginScreen::errorText(c.error), c.line);
    }
    l10n::setTable(l10n::readTable(l10n::defaultTablePath()).value_or(QHash<QString, QString>()));
}

TEST(LoginScreenRules, AppleButtonColourAndVariantFollowTheFlags)
{
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(true, false));
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(true, true));
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(false, true));
    EXPECT_FALSE(LoginScreen::appleButtonIsWhite(false, false));

    const struct {
        bool embedded, branded;
        LoginScreen::Variant variant;
        bool canvas;
    } cases[] = {
        {false, false, LoginScreen::Variant::PlainSheet, false},
        {false, true, LoginScreen::Variant::BrandedSheet, true},
        {true, false, LoginScreen::Variant::Embedded, true},
        {true, true, LoginScreen::Variant::Embedded, true},
    };
    for (const auto& c : cases) {
        LoginScreen screen;
        screen.setProperty("embeddedInOnboarding", c.embedded);
        screen.setProperty("brandedForSettings", c.branded);
        EXPECT_EQ(screen.variant(), c.variant);
        EXPECT_EQ(screen.usesBrandCanvas(), c.canvas);
    }
}

class Login : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        screen.setAuth(&store);
    }
    LoginScreen screen;
    PendingOperation pending;
};

TEST_F(Login, OneSignInAtATimeAndTheOldErrorGoesAtOnce)
{
    store.start();
    EXPECT_TRUE(screen.buttonsEnabled());
    QSignalSpy announced(ScreenReader::instance(), &ScreenReader::announcementRequested);

    screen.runSignIn(pending.operation());
    screen.runSignIn(pending.operation());
    EXPECT_EQ(pending.started, 1);
    EXPECT_TRUE(screen.isBusy());
    EXPECT_FALSE(screen.buttonsEnabled());
    pending.end(AuthError::invalidResponse());
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.errorMessage(), l10n::text(QStringLiteral("login.error.invalidResponse")));
    EXPECT_EQ(announced.count(), 1);

    screen.runSignIn(pending.operation());
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    pending.end(SignInError::cancelled());
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(Login, CancelEndsAWaitingBrowserSignInQuietlyAndClosesTheSheet)
{
    store.start();
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    screen.signInWithApple();
    ASSERT_TRUE(apple->isWaiting());
    EXPECT_TRUE(screen.isBusy());

    screen.cancel();
    EXPECT_FALSE(apple->isWaiting());
    EXPECT_EQ(dismissed.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
}

TEST_F(Login, ASheetClosesWhenTheAccountBecomesSignedInNotBecauseItAlreadyIs)
{
    store.start();
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    screen.signInWithApple();
    ASSERT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(dismissed.count(), 1);

    // A sheet opened while signed in stays; the embedded page never closes itself.
    LoginScreen reopened;
    QSignalSpy stays(&reopened, &LoginScreen::dismissRequested);
    reopened.setAuth(&store);
    emit identity.signInStateChanged();
    EXPECT_EQ(stays.count(), 0);
}

TEST_F(Login, WithoutIdentityTheButtonsStayOffAndTheEmbeddedPageHasNoCancel)
{
    EXPECT_FALSE(screen.isIdentityConfigured());
    EXPECT_FALSE(screen.buttonsEnabled());
    screen.setProperty("embeddedInOnboarding", true);
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    screen.cancel();
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(Login, TheThreeVariantsLoadAndDrawInBothAppearances)
{
    QmlHarness harness;
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testAuth"), &store);
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.AccountFeature
        import Pinora.DesignSystem
        Row {
            width: 1260; height: 560
            spacing: 20
            Rectangle {
                width: 400; height: 440
                color: Theme.windowBackground
                LoginView { objectName: "plain"; anchors.fill: parent; auth: testAuth }
            }
            Rectangle {
                width: 400; height: 560
                color: "#27292D"
                LoginView { objectName: "branded"; anchors.fill: parent; auth: testAuth
                            brandedForSettings: true }
            }
            Rectangle {
                width: 400; height: 300
                color: "#27292D"
                LoginView { objectName: "embedded"; anchors.fill: parent; auth: testAuth
                            embeddedInOnboarding: true }
            }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setSource(&appearance);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    QQuickWindow window;
    window.resize(1260, 560);
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A copy without sign-in shows its buttons dimmed and deaf, never as live ones.
    const auto looksLive = [&](const char* variant, const char* button) {
        auto* login = root->findChild<QQuickItem*>(QString::fromLatin1(variant));
        QQuickItem* item =
            login ? login->findChild<QQuickItem*>(QString::fromLatin1(button)) : nullptr;
        qreal opacity = 1;
        for (QQuickItem* up = item; up && up != root; up = up->parentItem())
            opacity *= up->opacity();
        return item && item->isEnabled() && opacity > 0.9;
    };
    const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS");
    for (const bool configured : {false, true}) {
        if (configured)
            store.start();
        QCoreApplication::processEvents();
        for (const char* variant : {"plain", "branded", "embedded"}) {
            for (const char* button : {"login.apple", "login.google"})
                EXPECT_EQ(looksLive(variant, button), configured) << variant << " " << button;
        }
        for (const bool dark : {false, true}) {
            appearance.set({dark, true, 1.0});
            window.setColor(theme->windowBackground());
            QCoreApplication::processEvents();
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(
                    QStringLiteral("login-%1-%2.png")
                        .arg(configured ? "configured" : "off", dark ? "dark" : "light")));
        }
    }
    // Every variant has both buttons; only the sheets have Cancel.
    for (const char* name : {"plain", "branded", "embedded"}) {
        auto* login = root->findChild<QQuickItem*>(QString::fromLatin1(name));
        ASSERT_TRUE(login) << name;
        EXPECT_TRUE(login->findChild<QQuickItem*>(QStringLiteral("login.apple"))) << name;
        EXPECT_TRUE(login->findChild<QQuickItem*>(QStringLiteral("login.google"))) << name;
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    theme->setSource(nullptr);
    root->setParentItem(nullptr);
}

#include "LoginScreenTest.moc"
