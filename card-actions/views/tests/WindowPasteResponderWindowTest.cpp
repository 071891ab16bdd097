/*
 * Drives a WindowPasteResponder in a shown, active window and checks who gets Ctrl+C and Ctrl+V:
 * the responder, a focused text field or the item behind them. The fixture builds the QML scene
 * and gives the board the focus, so a key that the responder leaves alone raises keysSeen. Signal
 * spies count the paste and copy requests on the other side, and the tests compare the two counts.
 * Window activation and parent changes are tested too, as both decide whether the responder acts.
 */
#include "QmlHarness.h"
#include "WindowPasteResponder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and the
// scene's import of Pinora.CardActions would fail.
Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)

using pinora::WindowPasteResponder;
using pinora::testing::QmlHarness;

namespace {

// A window holding a text field, an item that counts the keys that reach it, and the
// responder, shown and made active on the test's X server.
class PasteResponderWindow : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so the tests use the four
    // pointers without checking them again.
    void SetUp() override
    {
        window = harness.create(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Pinora.CardActions
            Window {
                width: 320; height: 200; visible: true
                property alias field: field
                property alias board: board
                property alias responder: responder
                Item {
                    id: board
                    objectName: "board"
                    anchors.fill: parent
                    focus: true
                    property int keysSeen: 0
                    Keys.onPressed: (event) => { if (event.key !== Qt.Key_Control) keysSeen += 1 }
                    TextField { id: field; width: 200 }
                }
                WindowPasteResponder { id: responder }
            }
        )"));
        ASSERT_TRUE(window) << harness.warnings().join('\n').toStdString();
        quick = qobject_cast<QQuickWindow*>(window.get());
        responder = qvariant_cast<WindowPasteResponder*>(window->property("responder"));
        board = qvariant_cast<QQuickItem*>(window->property("board"));
        field = qvariant_cast<QQuickItem*>(window->property("field"));
        ASSERT_TRUE(quick && responder && board && field);
        activate(quick);
        // Focus goes to the board once the window is active; keys that nobody takes then end up in
        // its counter.
        board->forceActiveFocus();
    }

    static void activate(QQuickWindow* target)
    {
        target->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(target));
    }

    // The QML handler leaves out the Control key itself, so one unclaimed Ctrl+C counts as 1 and
    // not 2.
    int keysSeen() const { return board->property("keysSeen").toInt(); }

    // Members are destroyed in reverse order, so the window goes before the harness that created
    // it.
    QmlHarness harness;
    std::unique_ptr<QObject> window;
    // These four point into the tree that `window` owns and must not be deleted here.
    QQuickWindow* quick = nullptr;
    WindowPasteResponder* responder = nullptr;
    QQuickItem* board = nullptr;
    QQuickItem* field = nullptr;
};

TEST_F(PasteResponderWindow, OfferedCommandsRunOnTheirKeysAndNothingElseReachesThem)
{
    responder->setCanPaste(true);
    QSignalSpy pastes(responder, &WindowPasteResponder::pasteRequested);
    QSignalSpy copies(responder, &WindowPasteResponder::copyRequested);

    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 1);
    EXPECT_EQ(keysSeen(), 0) << "a paste the responder ran must not reach the board too";

    // Copy is not offered: the key goes on to whoever has focus, and nothing is copied.
    QTest::keyClick(quick, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.count(), 0);
    EXPECT_EQ(keysSeen(), 1);

    // With the offers swapped, Ctrl+C is taken and Ctrl+V falls through to the board: keysSeen
    // goes from 1 to 2 while pastes stays at 1.
    responder->setCanCopy(true);
    responder->setCanPaste(false);
    QTest::keyClick(quick, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(copies.count(), 1);
    EXPECT_EQ(pastes.count(), 1);
    EXPECT_EQ(keysSeen(), 2);

    // Letters without the modifier are none of its business.
    QTest::keyClick(quick, Qt::Key_V);
    EXPECT_EQ(pastes.count(), 1);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(PasteResponderWindow, AFocusedTextFieldKeepsItsOwnPasteAndCopy)
{
    responder->setCanPaste(true);
    responder->setCanCopy(true);
    QSignalSpy pastes(responder, &WindowPasteResponder::pasteRequested);
    QSignalSpy copies(responder, &WindowPasteResponder::copyRequested);
    QGuiApplication::clipboard()->setText(QStringLiteral("from the clipboard"));

    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    // Runs the event loop until the text has arrived, for two seconds at most, so the paste need
    // not finish within the key click.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return field->property("text").toString() == QStringLiteral("from the clipboard"); },
        2000));
    // Selecting everything first gives the field's own copy something to work on.
    QTest::keyClick(quick, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(quick, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 0);
    EXPECT_EQ(copies.count(), 0);

    // Once the field lets go of the focus, the window's own paste answers again.
    board->forceActiveFocus();
    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 1);
}

TEST_F(PasteResponderWindow, ActsOnlyWhileItsWindowIsActive)
{
    responder->setCanPaste(true);
    responder->setCanCopy(true);
    EXPECT_TRUE(responder->pasteAvailable());
    EXPECT_TRUE(responder->copyAvailable());
    QSignalSpy pastes(responder, &WindowPasteResponder::pasteRequested);

    QQuickWindow other;
    other.resize(100, 100);
    other.setPosition(400, 300);
    other.show();
    activate(&other);
    // The first window may learn that it lost activation a little after the other one became
    // active, hence the wait; copyAvailable can be checked directly afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !responder->pasteAvailable(); }, 2000));
    EXPECT_FALSE(responder->copyAvailable());
    // Even a key that is sent to this window's address does nothing while it is inactive,
    // and neither do the menu commands.
    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(responder->paste());
    EXPECT_EQ(pastes.count(), 0);

    // The offers were not touched in between, so activation alone brings the commands back.
    activate(quick);
    EXPECT_TRUE(responder->pasteAvailable());
    EXPECT_TRUE(responder->paste());
    EXPECT_EQ(pastes.count(), 1);
}

TEST_F(PasteResponderWindow, MovingToAnotherWindowLeavesTheFirstOneAlone)
{
    responder->setCanPaste(true);
    QSignalSpy pastes(responder, &WindowPasteResponder::pasteRequested);

    QQuickWindow second;
    second.resize(200, 200);
    second.setPosition(400, 300);
    second.show();
    // Changing the parent item is all it takes to move the responder: installedIn must follow to
    // the new item's window.
    responder->setParentItem(second.contentItem());
    EXPECT_EQ(responder->installedIn(), &second);

    QTest::keyClick(quick, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 0);
    EXPECT_EQ(keysSeen(), 1) << "the first window's keys go to its own items again";

    activate(&second);
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 1);

    // An item without a parent belongs to no window, so the same key in the second window leaves
    // the count at 1.
    responder->setParentItem(nullptr);
    EXPECT_EQ(responder->installedIn(), nullptr);
    EXPECT_FALSE(responder->pasteAvailable());
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes.count(), 1);
    // Returns the responder to the fixture's scene before `second` is destroyed at the end of the
    // test.
    responder->setParentItem(quick->contentItem());
}

} // namespace
