/*
 * Makes the kit's QML components from short source strings and checks them from C++ through their
 * properties, their rendered pixels and the accessibility interface. Most tests follow one
 * pattern: a QmlHarness creates the object, the test changes a property or the window's state, and
 * the result is read back, often along with the warnings the harness gathered. The motion tests
 * share one rule: blinking, breathing and spinning run only while they can be seen and reduced
 * motion is off. Properties and children are looked up by name, so renaming one in QML breaks
 * these tests at run time, not when they are built.
 */
#include "QmlHarness.h"
#include "ScreenReader.h"
#include "ToastCenter.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace pinora {
namespace {

// One row of the table below: the name printed on failure and a complete QML document, imports
// included.
struct Case {
    const char* name;
    const char* qml;
};

// Every top-level component of the kit, made once with what it needs.
const Case components[] = {
    {"CatBoardBackground",
     "import Pinora.DesignSystem\nCatBoardBackground { width: 200; height: 100 }"},
    {"PawMark", "import Pinora.DesignSystem\nPawMark { width: 17; tint: 'red' }"},
    {"AnnouncementRegion", "import Pinora.DesignSystem\nAnnouncementRegion {}"},
    {"Keycap", "import Pinora.DesignSystem\nKeycap { label: 'Ctrl' }"},
    {"PlainMenuItem",
     "import Pinora.DesignSystem\nPlainMenuItem { text: 'Work'; shortcutText: 'Ctrl+1' }"},
    {"PlainToolTip", "import Pinora.DesignSystem\nPlainToolTip { text: 'Sync failed' }"},
    {"SoftShadow", "import Pinora.DesignSystem\nSoftShadow { width: 40; height: 40; radius: 8 }"},
    {"BrandImage",
     "import Pinora.DesignSystem\nBrandImage { name: 'CatPairPeek'; width: 267; height: 196 }"},
    {"CatArt", "import Pinora.DesignSystem\nCatArt { pose: 'hello'; width: 132; height: 120 }"},
    {"CatEmptyIllustration", "import Pinora.DesignSystem\nCatEmptyIllustration { width: 171 }"},
    {"SleepingCat", "import Pinora.DesignSystem\nSleepingCat { width: 100 }"},
    {"CatSticker", "import Pinora.AppUI\nCatSticker { width: 132; height: 120 }"},
    {"CatPaws", "import Pinora.AppUI\nCatPaws {}"},
    {"PeekingCat", "import Pinora.AppUI\nPeekingCat {}"},
    {"CatEmptyState",
     "import Pinora.AppUI\nCatEmptyState { width: 400; height: 300; title: 'guide.menuBar.title'; "
     "message: 'guide.menuBar.summary'; isAsleep: true }"},
    {"StickerCard",
     "import Pinora.AppUI\nStickerCard { width: 200; height: 140; isHighlighted: true }"},
    {"CopiedOverlay", "import Pinora.AppUI\nCopiedOverlay { width: 200; height: 140; text: "
                      "'Copied'; symbol: 'checkmark' }"},
    {"ExtensionClipSwatch",
     "import Pinora.ClipUI\nExtensionClipSwatch { width: 44; height: 60; color: '#FF0000' }"},
    {"ToastBanner", "import Pinora.AppUI\nToastBanner { width: 400; message: 'Copied' }"},
    {"ToastSlot", "import QtQuick\nimport Pinora.AppUI\nToastSlot { width: 400; toast: ToastCenter "
                  "{ Component.onCompleted: "
                  "show('Copied') } }"},
};

TEST(QmlComponents, EachLoadsWithoutErrorsOrWarnings)
{
    for (const Case& c : components) {
        // A new harness for each row, so the warnings checked below belong to this component
        // alone.
        testing::QmlHarness harness;
        auto object = harness.create(QString::fromUtf8(c.qml));
        // EXPECT lets the loop go on, so one run reports every component that fails.
        EXPECT_TRUE(object) << c.name;
        EXPECT_TRUE(harness.warnings().isEmpty())
            << c.name << ": " << harness.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(QmlComponents, PawMarkIsDrawnInItsTint)
{
    testing::QmlHarness harness;
    auto object = harness.create(
        QStringLiteral("import Pinora.DesignSystem\nPawMark { width: 48; tint: '#FF0000' }"));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(item);
    // On white, an edge pixel blends from red to white and keeps its red channel high, so it falls
    // into neither count below.
    const QImage image = harness.render(item, QSize(48, 48), Qt::white);
    int red = 0;
    // value() is the largest of the three channels: 255 for both pure red and white, and low for a
    // glyph left black.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 230 && pixel.green() < 30 && pixel.blue() < 30)
                ++red;
            else if (pixel.value() < 150)
                ++dark;
        }
    }
    // The glyph covers a good part of its square, and none of it is left untinted.
    EXPECT_GT(red, 48 * 48 / 5);
    EXPECT_EQ(dark, 0);
}

TEST(QmlComponents, ReducedMotionStopsBreathingAndBlinking)
{
    testing::QmlHarness harness;
    auto sleeping = harness.create(
        QStringLiteral("import Pinora.DesignSystem\nSleepingCat { reduceMotion: false }"));
    auto sticker =
        harness.create(QStringLiteral("import Pinora.AppUI\nCatSticker { reduceMotion: false }"));
    ASSERT_TRUE(sleeping && sticker);
    // Seen moving first; otherwise the checks for rest below would also pass for a cat that never
    // moves.
    EXPECT_TRUE(sleeping->property("breathing").toBool());
    EXPECT_TRUE(sticker->property("blinking").toBool());

    sleeping->setProperty("reduceMotion", true);
    sticker->setProperty("reduceMotion", true);
    EXPECT_FALSE(sleeping->property("breathing").toBool());
    EXPECT_FALSE(sticker->property("blinking").toBool());
    // Stopping must not leave the cat with its eyes shut.
    EXPECT_FALSE(sticker->property("eyesClosed").toBool());

    // Out of view, a sticker runs no timer either.
    sticker->setProperty("reduceMotion", false);
    // Blinking has to be back on here, or the next check could not tell which of the two
    // properties stopped it.
    EXPECT_TRUE(sticker->property("blinking").toBool());
    sticker->setProperty("isScrolledIntoView", false);
    EXPECT_FALSE(sticker->property("blinking").toBool());
}

// The sticker is 100 high at the top of a viewport just as high, so contentY is the part scrolled
// away: at 60 there are 40 left, under half, and at 40 there are 60.
TEST(QmlComponents, StickerBlinksOnlyWhileHalfOfItShowsInItsViewport)
{
    testing::QmlHarness harness;
    auto view = harness.create(
        QStringLiteral("import QtQuick\nimport Pinora.AppUI\n"
                       "Flickable { id: view; width: 100; height: 100; contentHeight: 400\n"
                       "  property alias sticker: cat\n"
                       "  CatSticker { id: cat; width: 100; height: 100; reduceMotion: false; "
                       "viewport: view } }"));
    ASSERT_TRUE(view);
    // The alias declared in the source string is how the test reaches the sticker inside the view.
    auto* sticker = view->property("sticker").value<QObject*>();
    ASSERT_TRUE(sticker);
    EXPECT_TRUE(sticker->property("blinking").toBool());
    view->setProperty("contentY", 60);
    EXPECT_FALSE(sticker->property("isScrolledIntoView").toBool());
    EXPECT_FALSE(sticker->property("blinking").toBool());
    // Scrolling back must start the blinking again without any other push.
    view->setProperty("contentY", 40);
    EXPECT_TRUE(sticker->property("blinking").toBool());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
}

// Takes each component through shown, minimized, shown, hidden and shown again. Motion must come
// back after each rest, so a component that simply stops for good fails as well.
TEST(QmlComponents, WhatMovesRestsWhileItsWindowIsMinimizedOrHidden)
{
    struct Case {
        const char* module;
        const char* component;
        const char* setup;
        // The component's own word that it moves, where it has one.
        const char* moving;
    };
    // The main window's blinking cat, the tray panel's breathing one, which stays made
    // while the panel is hidden between openings, and a card's spinner while its copy runs.
    const Case cases[] = {{"Pinora.AppUI", "CatSticker", "", "blinking"},
                          {"Pinora.DesignSystem", "SleepingCat", "", "breathing"},
                          {"Pinora.AppUI", "CopiedOverlay",
                           "width: 200; height: 140; text: 'Copying'; isInProgress: true", nullptr}};
    for (const Case& c : cases) {
        testing::QmlHarness harness;
        // The module, the component and its extra properties fill %1, %2 and %3; the alias lets
        // the test reach the component whatever its type.
        auto made = harness.create(
            QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport %1\n"
                           "Window { width: 200; height: 200; property alias moving: moving\n"
                           "  %2 { id: moving; reduceMotion: false; %3 } }")
                .arg(QLatin1String(c.module), QLatin1String(c.component), QLatin1String(c.setup)));
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        ASSERT_TRUE(window) << c.component << harness.warnings().join(u'\n').toStdString();
        auto* moving = window->property("moving").value<QObject*>();
        // Asks twice: restlessMotion looks at the window from outside, and the component's own
        // property must agree. CopiedOverlay has no such property, so its null name skips the
        // second question.
        const auto expectMoving = [&](bool expected, const char* when) {
            const QStringList restless = testing::QmlHarness::restlessMotion(window);
            EXPECT_EQ(!restless.isEmpty(), expected)
                << c.component << " " << when << ": " << restless.join(u'\n').toStdString();
            if (c.moving) {
                EXPECT_EQ(moving->property(c.moving).toBool(), expected) << c.component << " " << when;
            }
        };
        window->show();
        // The first state must show motion, which proves that restlessMotion can see this
        // component move at all.
        expectMoving(true, "shown");
        window->showMinimized();
        expectMoving(false, "minimized");
        window->showNormal();
        expectMoving(true, "shown again");
        // Hiding is tried apart from minimizing, since a window can leave the screen either way.
        window->hide();
        expectMoving(false, "hidden");
        window->show();
        expectMoving(true, "shown once more");
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
    }
}

TEST(QmlComponents, StickerOpensItsEyesWhenItsWindowIsMinimized)
{
    testing::QmlHarness harness;
    auto made = harness.create(
        QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport Pinora.AppUI\n"
                       "Window { width: 200; height: 200; property alias sticker: cat\n"
                       "  CatSticker { id: cat; reduceMotion: false } }"));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window);
    auto* sticker = window->property("sticker").value<QObject*>();
    window->show();
    // Set by hand to stand for a blink caught halfway, so the test need not wait for a real one.
    sticker->setProperty("eyesClosed", true);
    window->showMinimized();
    // A cat that rests with its eyes closed would stay that way for as long as the motion is
    // stopped.
    EXPECT_FALSE(sticker->property("eyesClosed").toBool());
}

TEST(QmlComponents, ToastBannerMarksAndCutsOnlyFinishedOperations)
{
    testing::QmlHarness harness;
    // A thousand characters, far more than three lines hold at a width of 300.
    const QString words = QStringLiteral("word ").repeated(200);
    auto banner = harness.create(
        QStringLiteral("import Pinora.AppUI\nToastBanner { width: 300; message: '%1' }")
            .arg(words));
    ASSERT_TRUE(banner);
    auto* mark = banner->findChild<QObject*>(QStringLiteral("toast.mark"));
    auto* message = banner->findChild<QObject*>(QStringLiteral("toast.message"));
    ASSERT_TRUE(mark && message);
    EXPECT_TRUE(mark->property("visible").toBool());
    // With no tone set the text is cut at three lines, and truncated confirms that words were left
    // out.
    EXPECT_EQ(message->property("lineCount").toInt(), 3);
    EXPECT_TRUE(message->property("truncated").toBool());

    // The same banner switches tone while it lives, so the mark and the line limit must follow the
    // property and not just its first value.
    banner->setProperty("tone", QVariant::fromValue(ToastCenter::Tone::Problem));
    EXPECT_FALSE(mark->property("visible").toBool());
    // A problem is shown whole: more than three lines and nothing cut.
    EXPECT_GT(message->property("lineCount").toInt(), 3);
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_EQ(message->property("textFormat").toInt(), 0 /* Text.PlainText */);
}

TEST(QmlComponents, CopiedOverlayChoosesItsMark)
{
    testing::QmlHarness harness;
    auto overlay =
        harness.create(QStringLiteral("import Pinora.AppUI\nCopiedOverlay { text: 'Copied'; "
                                      "symbol: 'checkmark'; isInProgress: true }"));
    ASSERT_TRUE(overlay);
    // Progress comes first: the symbol is set too, but it waits until the work is done.
    EXPECT_EQ(overlay->property("mark").toString(), QStringLiteral("progress"));
    overlay->setProperty("isInProgress", false);
    EXPECT_EQ(overlay->property("mark").toString(), QStringLiteral("symbol"));
    // With neither progress nor a symbol, the paw is what remains.
    overlay->setProperty("symbol", QString());
    EXPECT_EQ(overlay->property("mark").toString(), QStringLiteral("paw"));
    auto* message = overlay->findChild<QObject*>(QStringLiteral("card.feedback"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("Copied"));
    // A disabled item takes no mouse or key input, so the overlay does not catch clicks meant for
    // what lies under it.
    EXPECT_EQ(overlay->property("enabled").toBool(), false);
}

// A menu item shows a user's name as written: never as markup (Qt 6.4 crashes laying out
// "<img src=x>" as rich text), "&" as itself, and a long name cut short, not as a menu as
// wide as the name.
TEST(QmlComponents, PlainMenuItemShowsEveryNameAsWritten)
{
    testing::QmlHarness harness;
    for (const QString& name : testing::QmlHarness::hostileNames()) {
        // A new item for each name, so neither text nor width carries over from the one before.
        auto object = harness.create(
            QStringLiteral("import Pinora.DesignSystem\nPlainMenuItem { checkable: true }"));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_TRUE(item);
        // Callers escape a user's "&" the way the controls expect.
        item->setProperty("text", QString(name).replace(u'&', QStringLiteral("&&")));
        // Rendered at the size the item asks for before its text layouts are read.
        harness.render(item, QSize(int(item->implicitWidth()), int(item->implicitHeight())));
        const auto layouts = testing::QmlHarness::textLayouts(item);
        EXPECT_TRUE(layouts.markup.isEmpty()) << qPrintable(name);
        // Compared with the name before escaping: "A&B" goes in as "A&&B" and must be laid out as
        // "A&B" again.
        EXPECT_TRUE(layouts.literal.contains(name)) << qPrintable(name);
        EXPECT_LT(item->implicitWidth(), 520) << qPrintable(name);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Qt reports a transparent item to assistive technology as invisible, and an invisible
// alert is never spoken: the region is shown, at full opacity, with the announced text.
TEST(QmlComponents, AnAnnouncementReachesScreenReadersAsAShownAlert)
{
    testing::QmlHarness harness;
    auto object = harness.create(QStringLiteral(
        "import QtQuick\nimport Pinora.DesignSystem\nItem { width: 50; height: 50\n"
        "AnnouncementRegion { objectName: 'region' } }"));
    auto* root = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(root);
    // Declared after object and so destroyed first, while root is still alive. setParentItem below
    // makes the window its visual parent and not its owner.
    QQuickWindow window;
    window.resize(50, 50);
    root->setParentItem(window.contentItem());
    window.show();
    // Item visibility depends on the window, so the announcement waits until the window is really
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* region = root->findChild<QQuickItem*>(QStringLiteral("region"));
    ASSERT_TRUE(region);

    // Nothing here ties the call to the region: the region hears the announcement by itself, which
    // is why it must exist beforehand.
    ScreenReader::announce(QStringLiteral("Copied"));
    // Runs the event loop until the region shows or the wait times out, so it need not appear
    // within the announce call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return region->isVisible(); }));
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(region);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Copied"));
    // The flag a screen reader goes by; isVisible() above can be true while a transparent item is
    // still reported as invisible.
    EXPECT_FALSE(alert->state().invisible);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace
} // namespace pinora
