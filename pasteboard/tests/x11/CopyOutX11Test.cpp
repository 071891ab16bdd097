/*
 * Cards are copied to the X11 clipboard and read back through xclipRead, and auto-paste is then
 * driven against a window of this process. The copy tests compare the bytes that each target
 * yields, for single cards and for several copied at once. The auto-paste test depends on its
 * order: the window must be exposed and active first, then a paste without consent must bring no
 * key, and after consent the same call must bring Shift+Insert.
 */
#include "AutoPaste.h"
#include "CardCopyOut.h"

#include "support/CaptureFixtures.h"

#include "ClipCard.h"
#include "ColorArchive.h"
#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"
#include "X11AutoPaste.h"
#include "X11Pasteboard.h"
#include "XclipOwner.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace pinora;
using pinora::testing::spinUntil;
using pinora::testing::xclipRead;

namespace {

// Image cards are made with empty content, because their bytes are handed to the copy call
// separately.
std::shared_ptr<ClipCard> card(ClipType type, const QString& content)
{
    return ClipCard::make(QString(), content, type, nullptr);
}

TEST(CopyOutX11, AnotherProgramReadsEveryRepresentationOfACopiedCard)
{
    X11Pasteboard board;

    ASSERT_TRUE(ClipboardService::copy(*card(ClipType::text, "héllo"), std::nullopt, board));
    EXPECT_EQ(xclipRead("UTF8_STRING"), "h\xc3\xa9llo");

    const auto rich = card(ClipType::richText, "<p>Rich <b>text</b></p>");
    ASSERT_TRUE(ClipboardService::copy(*rich, std::nullopt, board));
    // The HTML target has a charset tag in front of the card's markup, while the plain text target
    // below has the same words with the tags gone.
    EXPECT_EQ(xclipRead("text/html"), "<meta charset=\"utf-8\"><p>Rich <b>text</b></p>");
    EXPECT_EQ(xclipRead("UTF8_STRING"), "Rich text");

    const QByteArray png = pinora::testing::pngBytes();
    ASSERT_TRUE(ClipboardService::copy(*card(ClipType::image, QString()), png, board));
    EXPECT_EQ(xclipRead("image/png"), png);

    const auto file = card(ClipType::link, "file:///tmp/notes%20a.txt");
    ASSERT_TRUE(ClipboardService::copy(*file, std::nullopt, board));
    // Trimming drops the line ending that a URI list may carry, which leaves the bare URI to
    // compare.
    EXPECT_EQ(xclipRead("text/uri-list").trimmed(), "file:///tmp/notes%20a.txt");

    ASSERT_TRUE(ClipboardService::copy(*card(ClipType::color, "#FF8000"), std::nullopt, board));
    EXPECT_EQ(xclipRead("application/x-color"), ColorArchive::encode(QColor(255, 128, 0)));
    EXPECT_EQ(xclipRead("UTF8_STRING"), "#FF8000");
    // An empty result here means that this type is not handed to other programs, although the two
    // targets above are.
    EXPECT_EQ(xclipRead("application/vnd.pinora.color+json"), QByteArray());
}

TEST(CopyOutX11, SeveralCardsReachOtherProgramsAsOneSelection)
{
    X11Pasteboard board;
    const auto image = card(ClipType::image, QString());
    const QByteArray png = pinora::testing::pngBytes();
    // The image bytes are keyed by the card's id. The two texts are joined by a newline in one
    // target while the image keeps a target of its own.
    ASSERT_TRUE(ClipboardService::copyCards(
        {card(ClipType::text, "first"), image, card(ClipType::text, "second")},
        {{image->id(), png}}, board));
    EXPECT_EQ(xclipRead("UTF8_STRING"), "first\nsecond");
    EXPECT_EQ(xclipRead("image/png"), png);
}

// A window of our own that records the keys it is sent.
class KeyWindow : public QRasterWindow {
public:
    QList<std::pair<int, Qt::KeyboardModifiers>> pressed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Ctrl and Shift arrive as key presses of their own before the key they modify. Leaving
        // them out makes the first entry the pasted key, with the modifier still visible in its
        // modifiers.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            pressed.append({event->key(), event->modifiers()});
    }
};

TEST(CopyOutX11, AutoPasteLandsThePasteKeyInTheFocusedWindowOnlyWithConsent)
{
    KeyWindow window;
    window.resize(120, 80);
    window.show();
    X11AutoPaste desktop;
    // Activation has to wait for this, as an X server refuses the focus to a window that is not
    // viewable.
    ASSERT_TRUE(spinUntil([&] { return window.isExposed(); }));
    desktop.activate(ActiveWindow{quint32(window.winId()), std::nullopt});
    ASSERT_TRUE(spinUntil([&] { return window.isActive(); }));

    MemoryDefaultsSuite defaults;
    AutoPaste autoPaste(desktop, defaults);
    autoPaste.setEnabled(true);
    ASSERT_EQ(autoPaste.permissionStatus(), AutoPaste::PermissionStatus::notGranted);
    QCoro::waitFor(autoPaste.perform());
    // The condition is never met, so the event loop runs until the limit of 300 is used up. A key
    // posted by mistake gets time to arrive before the list is checked.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(window.pressed.isEmpty());

    desktop.setConsent(true);
    ASSERT_EQ(autoPaste.permissionStatus(), AutoPaste::PermissionStatus::granted);
    QCoro::waitFor(autoPaste.perform());
    ASSERT_TRUE(spinUntil([&] { return !window.pressed.isEmpty(); }));
    EXPECT_EQ(window.pressed.first().first, Qt::Key_Insert);
    EXPECT_EQ(window.pressed.first().second, Qt::ShiftModifier);
}

} // namespace
