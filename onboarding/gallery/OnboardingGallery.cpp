// Renders every onboarding page and the tray panel's guide to
// <dir>/onboarding-<size>-<page>-<light|dark>.png with Qt's software renderer, under reduced
// motion so each page shows its final state, to look at the drawing.
#include "AutoPaste.h"
#include "FakeAccount.h"
#include "MemoryAppearanceSource.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingEnvironment.h"
#include "Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)

using namespace pinora;

int main(int argc, char** argv)
{
    // The graphics API has to be chosen before the first window sets up its scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current directory.
    const QDir out(app.arguments().value(1, QStringLiteral(".")));

    // Declaration order matters from here on: later objects hold references to earlier ones, and
    // destruction runs in reverse, so the shown item and the window go before the engine, and the
    // engine before the environment its QML uses.
    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    AutoPaste autoPaste(desktop, defaults, AutoPaste::Prompts{[] {}, [] {}});
    // The sign-in page as the program shows it: the account store over a fake identity
    // server, nobody signed in.
    testing::FakeAccount account;
    // A failed start is only reported; the pictures are still drawn.
    if (!account.start())
        qWarning() << "the fake identity server did not start";
    OnboardingEnvironment environment({&account.store, autoPaste, desktop, defaults});

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Both QML snippets below look the environment up by this name, so it is set before either is
    // created.
    engine.rootContext()->setContextProperty("galleryEnvironment", &environment);
    QQuickWindow view;
    // The kit's types are registered once something imports it.
    QQmlComponent kit(&engine);
    kit.setData("import Pinora.DesignSystem\nimport QtQml\nQtObject {}", QUrl());
    std::unique_ptr<QObject> kitObject(kit.create());
    // The type id can only be looked up once the module is registered, which is why the small kit
    // object is created first.
    auto* theme = engine.singletonInstance<Theme*>(
        qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    MemoryAppearanceSource appearance;
    if (theme)
        theme->setSource(&appearance);

    // Owns the scene on display. Setting a parent item gives it a visual parent only, so the
    // window does not delete it.
    std::unique_ptr<QQuickItem> shown;
    const auto show = [&](const QByteArray& qml) {
        // The previous scene is destroyed before the next is built, so two never share the window.
        shown.reset();
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        shown.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!shown) {
            qWarning() << component.errors();
            // The cast gives both returns the same type, which the lambda's deduced return type
            // needs.
            return static_cast<QQuickItem*>(nullptr);
        }
        // Inside the snippet, anchors.fill: parent has a parent to fill only from here on.
        shown->setParentItem(view.contentItem());
        return shown.get();
    };

    // Two sizes, two appearances and six pages make 24 pictures, the first of them
    // onboarding-896x700-1-light.png.
    for (const QSize size : {QSize(896, 700), QSize(375, 647)}) {
        for (const bool dark : {false, true}) {
            appearance.set({dark, true, 1.0});
            view.resize(size);
            // A new view for each size and appearance brings a new pager, so each round starts at
            // the first page again.
            QQuickItem* root = show(R"(
                import QtQuick
                import Pinora.OnboardingFeature
                OnboardingView { anchors.fill: parent; environment: galleryEnvironment }
            )");
            if (!root)
                return 1;
            view.show();
            auto* pager = root->property("pager").value<QObject*>();
            // Six matches the steps the pager can name; the page number is counted from 0 here and
            // from 1 in the file name.
            for (int page = 0; page < 6; ++page) {
                // Waiting runs the event loop, so the page change and its bindings settle before
                // the window is grabbed.
                QTest::qWait(300);
                view.grabWindow().save(out.filePath(
                    QStringLiteral("onboarding-%1x%2-%3-%4.png")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(page + 1)
                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                // Called by name, since the pager is held as a plain QObject. After the last page
                // the call changes nothing.
                QMetaObject::invokeMethod(pager, "next");
            }
        }
    }
    // The guide has no pages to step through, so each size and appearance gives one picture, four
    // in all, such as guide-640x900-light.png.
    for (const QSize size : {QSize(640, 900), QSize(375, 647)}) {
        for (const bool dark : {false, true}) {
            appearance.set({dark, true, 1.0});
            view.resize(size);
            // The rectangle paints the theme's window background behind the guide.
            QQuickItem* root = show(R"(
                import QtQuick
                import Pinora.DesignSystem
                import Pinora.OnboardingFeature
                Rectangle {
                    anchors.fill: parent
                    color: Theme.windowBackground
                    GuideView {
                        anchors.fill: parent
                        topic: "menuBar"
                        shortcutText: "Ctrl+Alt+V"
                        guideEnvironment: galleryEnvironment
                    }
                }
            )");
            if (!root)
                return 1;
            // The window is still visible from the first loop, so it only needs time to draw the
            // new scene.
            QTest::qWait(100);
            view.grabWindow().save(out.filePath(QStringLiteral("guide-%1x%2-%3.png")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(dark ? QStringLiteral("dark")
                                                              : QStringLiteral("light"))));
        }
    }
    return 0;
}
