/*
 * Exercises the sign-in screen both as a plain LoginScreen object and as the LoginView item loaded
 * from QML and driven by key events. Tests that need an account share the Login fixture, whose
 * store serves as the screen's auth; the buttons stay off until store.start() is called. Sign-ins
 * are asynchronous: a test starts one, ends it through a hand-held operation, a provider callback
 * or a cancel, and waits for isBusy to fall before it reads the outcome. Views shown in a window
 * are taken out of it again before the window is destroyed.
 */
#include "LoginScreen.h"
#include "AccountFixture.h"
#include "IdentityServiceClient.h"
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

// The QML module is a static plugin. Without this reference the linker may drop it, and the import
// of Pinora.AccountFeature in the views below would then fail.
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// An operation the test ends by hand, as a browser page that waits for the user.
class PendingOperation : public QObject {
    Q_OBJECT
public:
    // Counts entries into the coroutine body, so a sign-in that the screen turns down leaves it
    // unchanged.
    int started = 0;
    bool running = false;
    std::optional<SignInError> answer;

    LoginScreen::Operation operation()
    {
        // The captured pointer lives in the lambda and not in the coroutine frame. Both the
        // function object and this PendingOperation must therefore stay alive until the task ends,
        // since the body uses them again after the await.
        return [this]() -> QCoro::Task<std::optional<SignInError>> {
            ++started;
            running = true;
            // A Qt signal is not stored for later listeners, so end() works only once the
            // operation has been started and waits here.
            http::NextSignal ending(this, &PendingOperation::ended);
            co_await ending;
            running = false;
            co_return answer;
        };
    }
    void end(std::optional<SignInError> value)
    {
        // The answer must be in place before the signal goes out: a coroutine resumed directly by
        // it reads the answer during the emit.
        answer = std::move(value);
        emit ended();
    }

signals:
    // This Q_OBJECT class sits in a .cpp file, so the body of the signal comes from the moc output
    // included at the end; without that include the test does not link.
    void ended();
};

// Runs the event loop while it waits, so queued work and coroutines can go on. It gives up after
// five seconds and returns false, which is why callers assert the result.
bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

} // namespace

TEST(LoginErrorText, EachFailureHasItsLineAndCancellationNone)
{
    // Only one key gets a sentence. The other lookups give back the key itself, so the
    // expectations below can name keys. The one sentence shows how the placeholder is filled:
    // domain google.signin with code 1 becomes "Refused (google.signin 1)".
    l10n::setTable({{QStringLiteral("login.error.rejected %@"), QStringLiteral("Refused (%@)")}});
    const Error identity{QStringLiteral("identity"), 400, QStringLiteral("INVALID_IDP_RESPONSE")};
    // For the identity domain both the status and the code count. Two errors with status 400 lead
    // to different lines, refused and accountDisabled, depending on the code, while 500 and 429
    // both end at serviceUnavailable. Cancellation gives no text at all, which differs from an
    // empty one.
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
        // The identity service's own codes and statuses are never shown.
        {"identity refusal", identity, QStringLiteral("login.error.refused")},
        {"identity refusal without envelope",
         Error{QStringLiteral("identity"), 500, QStringLiteral("http_500")},
         QStringLiteral("login.error.serviceUnavailable")},
        {"identity throttled",
         Error{QStringLiteral("identity"), 429, QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")},
         QStringLiteral("login.error.serviceUnavailable")},
        {"disabled account",
         Error{QStringLiteral("identity"), 400, QStringLiteral("USER_DISABLED")},
         QStringLiteral("login.error.accountDisabled")},
        {"unusable answer", IdentityErrors::make(IdentityErrors::badAnswer, QStringLiteral("x")),
         QStringLiteral("login.error.invalidResponse")},
        {"overtaken", IdentityErrors::make(IdentityErrors::userChanged, QStringLiteral("x")),
         QStringLiteral("login.error.interrupted")},
        {"no network", Error{QStringLiteral("network"), 3, QStringLiteral("Host not found")},
         QStringLiteral("login.error.network")},
        {"locked keychain", Error{QStringLiteral("keychain"), 9, QStringLiteral("locked")},
         QStringLiteral("login.error.keychain")},
        {"other error", Error{QStringLiteral("posix"), 5, QStringLiteral("Input/output error")},
         QStringLiteral("login.error.failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoginScreen::errorText(c.error), c.line);
    }
    // The text table is shared by the whole process, so the default one is put back for the tests
    // that run later. If it cannot be read, an empty table takes its place.
    l10n::setTable(l10n::readTable(l10n::defaultTablePath()).value_or(QHash<QString, QString>()));
}

TEST(LoginScreenRules, AppleButtonColourAndVariantFollowTheFlags)
{
    // Either flag alone is enough for the white button; it is not white only when both are off.
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(true, false));
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(true, true));
    EXPECT_TRUE(LoginScreen::appleButtonIsWhite(false, true));
    EXPECT_FALSE(LoginScreen::appleButtonIsWhite(false, false));

    // Embedding wins over branding: with both flags set the variant is Embedded, not BrandedSheet.
    // Only the row with neither flag goes without the brand canvas.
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

// Connects a LoginScreen to the fixture's store before each test but leaves the store unstarted,
// so a test can also look at the state without identity. The screen belongs to the derived class
// and is destroyed before the base class's store that it points to.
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
    // ScreenReader is one shared instance, so the spy is set up here to count only the
    // announcements of this test.
    QSignalSpy announced(ScreenReader::instance(), &ScreenReader::announcementRequested);

    // The second call arrives while the first still waits. It must be dropped, not queued, so the
    // operation is entered once and a single end() finishes everything.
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
    // Checked while the new attempt still waits: the old message has to go when a sign-in starts,
    // not when it ends.
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    pending.end(SignInError::cancelled());
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    // The count is still the one from the invalid response, because a cancelled sign-in is not
    // spoken as an error.
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(Login, CancelEndsAWaitingBrowserSignInQuietlyAndClosesTheSheet)
{
    store.start();
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    // No callback is delivered in this test, so the sign-in would go on waiting if cancel did not
    // end it.
    screen.signInWithApple();
    ASSERT_TRUE(apple->isWaiting());
    EXPECT_TRUE(screen.isBusy());

    screen.cancel();
    // The provider's wait and the dismissal are settled before cancel returns. The busy flag may
    // fall a little later, when the coroutine has run out, so it is waited for below.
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
    // The callback only hands over the token. The exchange for a session goes on asynchronously,
    // hence the wait before the signed-in state is read.
    ASSERT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(dismissed.count(), 1);

    // A sheet opened while signed in stays; the embedded page never closes itself.
    LoginScreen reopened;
    // The spy is attached before setAuth, so a dismissal sent while the screen takes over the
    // store would count too. The signal sent by hand reports no real change, since the account was
    // signed in before and after it.
    QSignalSpy stays(&reopened, &LoginScreen::dismissRequested);
    reopened.setAuth(&store);
    emit identity.signInStateChanged();
    EXPECT_EQ(stays.count(), 0);
}

TEST_F(Login, WithoutIdentityTheButtonsStayOffAndTheEmbeddedPageHasNoCancel)
{
    // Without store.start() the screen has no configured identity, and that alone keeps the
    // buttons off although no sign-in is running.
    EXPECT_FALSE(screen.isIdentityConfigured());
    EXPECT_FALSE(screen.buttonsEnabled());
    screen.setProperty("embeddedInOnboarding", true);
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    // Here cancel has neither a sign-in to end nor a sheet to close, so it must do nothing.
    screen.cancel();
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(Login, TheThreeVariantsLoadAndDrawInBothAppearances)
{
    QmlHarness harness;
    // The context property has to exist before the QML is created, because the views bind auth to
    // testAuth as they load.
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testAuth"), &store);
    // Replaces the desktop's own setting, so the test can switch between light and dark whatever
    // the machine uses.
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    // Three items of 400 with two gaps of 20 take 1240 of the 1260 pixels, so the variants stand
    // side by side without overlapping and one picture shows them all.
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
    // This is the instance that the QML of this engine uses, so a new source here restyles the
    // views already loaded.
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setSource(&appearance);
    // A borrowed pointer: view keeps the ownership, since setParentItem changes only the visual
    // parent.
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
        // An item's opacity() tells only its own value, while Qt Quick multiplies it with that of
        // its ancestors. The product finds a button dimmed through a container: 1.0 inside 0.4
        // gives 0.4, below the limit of 0.9. If the button is not found, the loop is skipped and
        // the result is false, which fails the configured round.
        for (QQuickItem* up = item; up && up != root; up = up->parentItem())
            opacity *= up->opacity();
        return item && item->isEnabled() && opacity > 0.9;
    };
    // Pictures are saved only when this variable names a folder; the checks run either way.
    const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS");
    // A corner of the plain sheet that nothing covers: its background.
    const QPoint sheetCorner(390, 430);
    // The round without identity must come first, because nothing here stops the store once it is
    // started. Both rounds use the same loaded views, so the second also shows that they follow
    // the change while open.
    for (const bool configured : {false, true}) {
        if (configured)
            store.start();
        QCoreApplication::processEvents();
        for (const char* variant : {"plain", "branded", "embedded"}) {
            for (const char* button : {"login.apple", "login.google"})
                EXPECT_EQ(looksLive(variant, button), configured) << variant << " " << button;
        }
        int lightness[2] = {};
        for (const bool dark : {false, true}) {
            appearance.set({dark, true, 1.0});
            // The window's colour is not bound to the theme, so it has to be copied again after
            // each switch of appearance.
            window.setColor(theme->windowBackground());
            QCoreApplication::processEvents();
            const QImage image = window.grabWindow();
            ASSERT_FALSE(image.isNull());
            // The flag serves as the index, 0 for light and 1 for dark. qGray gives 0 to 255, so
            // 128 is the middle that separates the two. The point (390, 430) lies just inside the
            // lower right corner of the 400 by 440 plain sheet.
            lightness[dark] = qGray(image.pixel(sheetCorner));
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(
                    QStringLiteral("login-%1-%2.png")
                        .arg(configured ? "configured" : "off", dark ? "dark" : "light")));
        }
        EXPECT_GT(lightness[false], 128) << "configured " << configured;
        EXPECT_LT(lightness[true], 128) << "configured " << configured;
    }
    // Every variant shows both buttons once; only the sheets show Cancel.
    const auto shown = [](QQuickItem* login, const QString& prefix) {
        int count = 0;
        // The prefix takes in login.cancel as well as login.cancel.branded and
        // login.cancel.embedded, so a wrong one left showing raises the count. isVisible() is also
        // false when an ancestor is hidden.
        for (auto* item : login->findChildren<QQuickItem*>())
            count += item->objectName().startsWith(prefix) && item->isVisible();
        return count;
    };
    struct Variant {
        const char* name;
        int cancels;
    };
    // The embedded page counts no Cancel because no sign-in is waiting; its own Cancel appears
    // only during one.
    for (const Variant& v : {Variant{"plain", 1}, Variant{"branded", 1}, Variant{"embedded", 0}}) {
        auto* login = root->findChild<QQuickItem*>(QString::fromLatin1(v.name));
        ASSERT_TRUE(login) << v.name;
        EXPECT_EQ(shown(login, QStringLiteral("login.apple")), 1) << v.name;
        EXPECT_EQ(shown(login, QStringLiteral("login.google")), 1) << v.name;
        EXPECT_EQ(shown(login, QStringLiteral("login.cancel")), v.cancels) << v.name;
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    // The appearance is declared after the harness and is destroyed before the engine and its
    // theme, so the theme must let go of it first.
    theme->setSource(nullptr);
    // The window goes before the view, so the view leaves its scene while both still exist.
    root->setParentItem(nullptr);
}

// A service that fails shows its sentence on the sheet, never its code or status.
TEST_F(Login, TheSheetShowsAServiceFailureInWordsInBothAppearances)
{
    store.start();
    QmlHarness harness;
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testAuth"), &store);
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.AccountFeature
        LoginView { width: 400; height: 440; auth: testAuth }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setSource(&appearance);
    auto* login = qobject_cast<QQuickItem*>(view.get());
    // This is the view's own LoginScreen, not the fixture's. Only an error set on this one can
    // reach the line shown in QML.
    auto* loginScreen = view->property("screen").value<LoginScreen*>();
    ASSERT_TRUE(login && loginScreen);
    loginScreen->runSignIn(pending.operation());
    // Status 500 from the identity service maps to the serviceUnavailable sentence; neither 500
    // nor http_500 may appear.
    pending.end(SignInError(Error{QStringLiteral("identity"), 500, QStringLiteral("http_500")}));
    ASSERT_TRUE(waitUntil([&] { return !loginScreen->isBusy(); }));
    auto* line = login->findChild<QQuickItem*>(QStringLiteral("login.errorLine"));
    ASSERT_TRUE(line);
    // Reads the text from the item itself, so the binding from the screen to the line is tested
    // along with the choice of sentence.
    EXPECT_EQ(line->property("text").toString(),
              l10n::text(QStringLiteral("login.error.serviceUnavailable")));

    QQuickWindow window;
    window.resize(400, 440);
    login->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS");
    for (const bool dark : {false, true}) {
        appearance.set({dark, true, 1.0});
        window.setColor(theme->windowBackground());
        QCoreApplication::processEvents();
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(
                QStringLiteral("login-error-%1.png").arg(dark ? "dark" : "light")));
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    theme->setSource(nullptr);
    login->setParentItem(nullptr);
}

// Escape closes a sheet also while its sign-in waits (and ends the sign-in); on the
// embedded page it only ends a sign-in under way, which its own Cancel does too.
TEST_F(Login, EscapeAndTheEmbeddedCancelEndASignInUnderWay)
{
    store.start();
    // Whether Escape dismisses depends on embedded alone. The busy column adds a waiting sign-in
    // that must be over afterwards in either case.
    const struct {
        const char* name;
        bool embedded;
        bool busy;
        bool dismissed;
    } cases[] = {
        {"sheet, idle", false, false, true},
        {"sheet, waiting", false, true, true},
        {"embedded, waiting", true, true, false},
        {"embedded, idle", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new engine and view, but the store and the Apple provider belong to the
        // fixture and live on. A row must therefore end its sign-in, or the next one would start
        // with a provider still waiting.
        QmlHarness harness;
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testAuth"), &store);
        auto view = harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.AccountFeature
            LoginView { width: 400; height: 440; auth: testAuth }
        )"));
        ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
        view->setProperty("embeddedInOnboarding", c.embedded);
        auto* login = qobject_cast<QQuickItem*>(view.get());
        auto* loginScreen = view->property("screen").value<LoginScreen*>();
        ASSERT_TRUE(login && loginScreen);
        QQuickWindow window;
        window.resize(400, 440);
        login->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Key events go to the item with active focus in an active window, so being exposed is not
        // enough here as it is for taking pictures.
        login->forceActiveFocus();
        // The view is held without a C++ type that declares this signal, so the spy finds it by
        // name.
        QSignalSpy dismissed(view.get(), SIGNAL(dismissRequested()));
        if (c.busy) {
            loginScreen->signInWithApple();
            ASSERT_TRUE(apple->isWaiting());
        }
        auto* embeddedCancel = login->findChild<QQuickItem*>(QStringLiteral("login.cancel.embedded"));
        ASSERT_TRUE(embeddedCancel);
        // The embedded Cancel exists in each row and is only hidden when not needed, so its
        // visibility is compared and not its presence.
        EXPECT_EQ(embeddedCancel->isVisible(), c.embedded && c.busy);

        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(dismissed.count(), c.dismissed ? 1 : 0);
        EXPECT_FALSE(apple->isWaiting());
        // The view and its screen are destroyed at the end of the row; this wait lets the
        // cancelled sign-in finish while they still exist.
        EXPECT_TRUE(waitUntil([&] { return !loginScreen->isBusy(); }));
        EXPECT_EQ(loginScreen->errorMessage(), std::nullopt);
        login->setParentItem(nullptr);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

// Cancel is reached by Tab like the sign-in buttons, and Space or Return on it cancels: the
// sheet closes, and on the embedded page the sign-in under way ends.
TEST_F(Login, TabReachesCancelAndSpaceOrReturnTakesIt)
{
    store.start();
    // Each variant has a Cancel item of its own, so the row names the one to look for. The
    // embedded row alone expects no dismissal: there the key ends the sign-in and the page stays.
    const struct {
        const char* name;
        bool embedded;
        bool branded;
        const char* cancel;
        Qt::Key key;
        bool dismissed;
    } cases[] = {
        {"plain sheet, Space", false, false, "login.cancel", Qt::Key_Space, true},
        {"plain sheet, Return", false, false, "login.cancel", Qt::Key_Return, true},
        {"branded sheet, Space", false, true, "login.cancel.branded", Qt::Key_Space, true},
        {"embedded while waiting, Return", true, false, "login.cancel.embedded", Qt::Key_Return,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QmlHarness harness;
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testAuth"), &store);
        auto view = harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.AccountFeature
            LoginView { width: 400; height: 560; auth: testAuth }
        )"));
        ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
        view->setProperty("embeddedInOnboarding", c.embedded);
        view->setProperty("brandedForSettings", c.branded);
        auto* login = qobject_cast<QQuickItem*>(view.get());
        ASSERT_TRUE(login);
        QQuickWindow window;
        window.resize(400, 560);
        login->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        login->forceActiveFocus();
        // The embedded Cancel is visible only while a sign-in waits, so one must be started before
        // the button is looked up and reached by Tab.
        if (c.embedded) {
            view->property("screen").value<LoginScreen*>()->signInWithApple();
            ASSERT_TRUE(apple->isWaiting());
        }
        auto* cancel = login->findChild<QQuickItem*>(QString::fromLatin1(c.cancel));
        ASSERT_TRUE(cancel && cancel->isVisible());
        QSignalSpy dismissed(view.get(), SIGNAL(dismissRequested()));

        // Around the sheet's stops once at most.
        for (int stop = 0; stop < 6 && !cancel->hasActiveFocus(); ++stop)
            QTest::keyClick(&window, Qt::Key_Tab);
        ASSERT_TRUE(cancel->hasActiveFocus());
        if (const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS"); !dir.isEmpty())
            window.grabWindow().save(QDir(dir).filePath(
                QStringLiteral("login-cancel-focused-%1.png").arg(c.cancel)));
        QTest::keyClick(&window, c.key);
        EXPECT_EQ(dismissed.count(), c.dismissed ? 1 : 0);
        EXPECT_FALSE(apple->isWaiting());
        login->setParentItem(nullptr);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
}

// Cancel after the provider's answer arrived, while it is exchanged for a session, ends the
// sign-in: nobody is signed in, now or at the next start.
TEST_F(Login, CancelWhileTheAnswerIsExchangedSignsNobodyIn)
{
    store.start();
    // Holding the answers keeps the exchange open, so cancel falls between the provider's token
    // and the finished session.
    server.holdAnswers();
    QSignalSpy dismissed(&screen, &LoginScreen::dismissRequested);
    screen.signInWithApple();
    ASSERT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
    ASSERT_FALSE(apple->isWaiting());
    // Cancelling before the request has reached the server would test the earlier stage, so the
    // test waits for it to arrive.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requests(QStringLiteral("/v1/accounts/signIn")).size() == 1; }));
    ASSERT_TRUE(screen.isBusy());
    screen.cancel();
    // The server's answer is let through only after the cancel. Arriving late, it must neither
    // sign the user in nor bring up an error.
    server.releaseAnswers();
    EXPECT_EQ(dismissed.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.errorMessage(), std::nullopt);
    EXPECT_FALSE(store.isSignedIn());
    // The stored secret is read directly: a session left there could sign the user in at the next
    // start even though the store now reports nobody.
    EXPECT_FALSE(pinora::testing::await(secrets->read(IdentityServiceClient::sessionKey))->has_value());
    EXPECT_EQ(server.requests(QStringLiteral("/v1/accounts/signIn")).size(), 1);
}

#include "LoginScreenTest.moc"
