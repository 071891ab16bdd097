// Renders the settings window's panes in their states to <dir>/settings-<shot>-<light|dark>.png
// with Qt's software renderer, to look at the drawing.
#include "MemoryAppearanceSource.h"
#include "SettingsFixture.h"
#include "SettingsRouter.h"
#include "SettingsScene.h"
#include "SettingsViewModel.h"
#include "ShortcutRecorder.h"
#include "ShortcutsTab.h"
#include "SupportContactRow.h"
#include "Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// The QML modules are linked in statically; these references make the linker keep their plugins,
// so that the engine can find the types.
Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_SettingsFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)

using namespace pinora;

// One fixture and one window serve all shots, which run in table order. What one shot sets stays
// until another changes it, so moving or removing a shot can alter the pictures after it.
int main(int argc, char** argv)
{
    // Has to come before the first QQuickWindow is made; the scene graph's choice is fixed from
    // then on.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current directory.
    const QDir out(app.arguments().value(1, QStringLiteral(".")));

    testing::SettingsFixture fixture;
    if (!fixture.started)
        return 1;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    SettingsRouter router;
    SettingsScene scene(engine, *fixture.environment, router);
    scene.open();
    if (!scene.window())
        return 1;
    // The engine's own Theme instance, the one the QML reads, so that giving it another source
    // restyles the open window.
    auto* theme =
        engine.singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    MemoryAppearanceSource appearance;
    if (theme)
        theme->setSource(&appearance);
    auto* model = scene.window()->property("model").value<SettingsViewModel*>();

    // Signs Ann in or out over the fake identity server; the engine's state is set by hand.
    const auto account = [&](bool signedIn, bool resetting, std::optional<QString> code,
                             bool maintenance) {
        // Acts only on a difference, so consecutive signed-in shots keep one session.
        if (signedIn != fixture.account.store.isSignedIn()) {
            if (signedIn)
                fixture.account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com"));
            else
                fixture.account.signOut();
        }
        fixture.maintenance = maintenance;
        // Stored before setResetting, so that whatever reacts to that call already reads the new
        // code.
        fixture.sync.code = std::move(code);
        fixture.sync.setResetting(resetting);
    };
    const bool ann = true;
    struct Shot {
        const char* name;
        const char* pane;
        // Before the pane is made, and once it shows.
        std::function<void()> prepare;
        // A do-nothing default, because the loop calls act for every shot and calling an empty
        // std::function throws.
        std::function<void()> act = [] {};
    };
    // Searches at the time of the call, as each pane is made anew; the result is null when no such
    // object exists, so callers check it.
    const auto find = [&](const char* name) {
        return scene.window()->findChild<QObject*>(QString::fromLatin1(name));
    };
    const Shot shots[] = {
        {"guides", "guides", [] {}},
        {"account-signedOut", "account", [&] { account(false, false, {}, true); }},
        {"account-signedIn", "account", [&] { account(ann, false, {}, false); }},
        {"account-signingOut", "account", [&] { account(false, true, {}, false); }},
        {"account-cleanupFailed", "account",
         [&] { account(false, true, QStringLiteral("local_store"), false); }},
        {"account-details", "account", [&] { account(ann, false, {}, false); },
         [&] {
             if (QObject* details = find("settings.account.details"))
                 QMetaObject::invokeMethod(details, "clicked");
         }},
        {"account-signOutConfirm", "account", [&] { account(ann, false, {}, false); },
         [&] {
             if (QObject* details = find("settings.account.details"))
                 QMetaObject::invokeMethod(details, "clicked");
             model->requestSignOut();
         }},
        {"account-signOutPushing", "account",
         [&] {
             // The shot before this one asked to sign out on the same model; that request is
             // withdrawn so that this one starts from the plain pane.
             model->cancelSignOut();
             account(ann, false, {}, false);
             // This gate is opened by the prepare step of the shot that follows, so the two belong
             // together in this order.
             fixture.lastPush = std::make_unique<testing::Gate>();
         },
         [&] {
             if (QObject* details = find("settings.account.details"))
                 QMetaObject::invokeMethod(details, "clicked");
             model->requestSignOut();
         }},
        {"menuBar-off", "menuBar",
         [&] {
             if (fixture.lastPush)
                 fixture.lastPush->open();
         }},
        {"menuBar-notGranted", "menuBar",
         [&] {
             // Stays enabled for the remaining menu bar shots, which change only the desktop's
             // answers: consent is off here, then on with events impossible, then both are on.
             fixture.autoPaste.setEnabled(true);
             fixture.desktop.consent = false;
         }},
        {"menuBar-noXTest", "menuBar",
         [&] {
             fixture.desktop.consent = true;
             fixture.desktop.eventsPossible = false;
         }},
        {"menuBar-granted", "menuBar",
         [&] {
             fixture.desktop.eventsPossible = true;
             fixture.desktop.secureInput = true;
         }},
        {"shortcuts", "shortcuts", [] {}},
        {"shortcuts-recording", "shortcuts",
         [&] {
             // Set before the pane is made, so its recorders are built with this override in
             // place.
             fixture.shortcuts.set(ShortcutCombo{QStringLiteral("e"), 26, ShortcutModifier::command},
                                   ShortcutAction::sync);
         },
         [&] {
             QObject* pane = find("settings.shortcuts");
             auto* tab = pane ? pane->property("tab").value<ShortcutsTab*>() : nullptr;
             if (tab && tab->recorder(ShortcutAction::newTextCard)) {
                 // Takes the recording slot, without which handleKeyPress returns at once. The key
                 // is then given to the tab directly, past its event filter, so the window need
                 // not be active.
                 tab->recorder(ShortcutAction::newTextCard)->toggleRecording();
                 tab->handleKeyPress(55, Qt::ControlModifier | Qt::AltModifier);
             }
         }},
        {"shortcuts-keyboardFocus", "shortcuts", [] {},
         [&] {
             scene.window()->requestActivate();
             QTest::qWaitForWindowActive(scene.window());
             // To the first recorder, whose ring shows where the keyboard is.
             for (int press = 0; press < 40; ++press) {
                 QTest::keyClick(scene.window(), Qt::Key_Tab);
                 const QQuickItem* focused = scene.window()->activeFocusItem();
                 if (focused && focused->objectName().startsWith("shortcuts.record."))
                     break;
             }
         }},
        {"about", "about", [] {}},
        {"about-copyFailed", "about", [&] { fixture.copySucceeds = false; },
         [&] {
             QObject* contact = find("settings.contact");
             auto* row = contact ? contact->property("row").value<SupportContactRow*>() : nullptr;
             if (row)
                 row->copyAddress();
         }},
    };
    for (const Shot& shot : shots) {
        // Each shot comes to its pane from another, so the pane is made afresh.
        router.request(QString::fromLatin1(shot.pane) == QLatin1String("about")
                           ? QStringLiteral("guides")
                           : QStringLiteral("about"));
        // processEvents does not carry out deleteLater requests made at this level, so the old
        // pane's are carried out here, before prepare changes the state under it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The state is set first and the pane requested second, so the pane is built from it;
        // processEvents then lets it appear, so that act can find its objects.
        shot.prepare();
        router.request(QString::fromLatin1(shot.pane));
        QCoreApplication::processEvents();
        shot.act();
        for (const bool dark : {false, true}) {
            // The pane is not rebuilt between the two pictures: act has run once, and only the
            // appearance changes under the same state.
            appearance.set({dark, false, 1.0});
            // Runs the event loop for a moment, so that the new colours are drawn before the
            // window is grabbed.
            QTest::qWait(50);
            const QString path = out.filePath(QStringLiteral("settings-%1-%2.png")
                                                  .arg(QString::fromLatin1(shot.name),
                                                       dark ? QStringLiteral("dark")
                                                            : QStringLiteral("light")));
            scene.window()->grabWindow().save(path);
        }
    }
    return 0;
}
