#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace pinora::e2e;

namespace {

QByteArray png()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x2a, 0x9d, 0x8f));
    return pngOf(image);
}

// The types of the newest live cards, newest first, as the store holds them.
QStringList newestTypes(const Session& user, int count)
{
    return user
        .queryStore(QStringLiteral("SELECT typeRawValue FROM ClipCard WHERE deletedAt IS "
                                   "NULL ORDER BY createdAt DESC, pk DESC LIMIT %1;")
                        .arg(count))
        .value_or(QString())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Another program's copy, so that what the card puts back is seen arriving.
void offerSomethingElse()
{
    offer("something else entirely", QStringLiteral("text/plain"));
}

QString newestContent(const Session& user)
{
    return user
        .queryStore(QStringLiteral("SELECT content FROM ClipCard JOIN ClipCardBody USING "
                                   "(pk) WHERE deletedAt IS NULL ORDER BY createdAt "
                                   "DESC, pk DESC LIMIT 1;"))
        .value_or(QString());
}

} // namespace

TEST(CardActions, CtrlVMakesATextARichTextAndAnImageCard)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    offer("plain words from elsewhere", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << app.log().join('\n').toStdString();
    offer("<p>Some <b>bold</b> words</p>", QStringLiteral("text/html"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 2)) << app.log().join('\n').toStdString();
    offer(png(), QStringLiteral("image/png"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 3)) << app.log().join('\n').toStdString();

    EXPECT_EQ(newestTypes(user, 3), (QStringList{"image", "richText", "text"}));
}

TEST(CardActions, PastingTheSameTextAgainAsksBeforeAddingIt)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    offer("said once", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"ctrl+v"});
    EXPECT_TRUE(app.waitForLog("capture asks first: 1 of 1 items already saved"))
        << app.log().join('\n').toStdString();
    // Escape answers the prompt with no (once the prompt is on screen to take it); the next
    // paste of something new goes through.
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            user.typeKeys(window, {"Escape"});
            return app.waitForLog("capture prompt dismissed", 1000);
        },
        15000))
        << app.log().join('\n').toStdString();
    offer("said twice", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 2)) << app.log().join('\n').toStdString();
    EXPECT_EQ(newestTypes(user, 20).size(), 8) << "six starter cards and the two new texts";
}

TEST(CardActions, ANewTextCardWrittenInTheEditorIsStored)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    // The toolbar's New button (right of Paste, left of the search) and its first entry.
    const QSize size = user.windowSize(window);
    const QPoint newButton(size.width() - 76, 46);
    ASSERT_TRUE(openMenu(user, window, newButton, 1, newButton + QPoint(-8, 44)));
    user.typeKeys(window, {"Down", "Return"});
    ASSERT_TRUE(app.waitForLog("editor opened")) << app.log().join('\n').toStdString();
    // The content field has the keyboard; Ctrl+Return saves.
    user.typeKeys(window, {"n", "o", "t", "e", "space", "o", "n", "e"});
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/editor-new.png"));
    user.typeKeys(window, {"ctrl+Return"});
    ASSERT_TRUE(app.waitForLog("editor closed")) << app.log().join('\n').toStdString();

    const auto stored = user.queryStore(
        QStringLiteral("SELECT typeRawValue || ':' || content FROM ClipCard "
                       "JOIN ClipCardBody USING (pk) WHERE deletedAt IS "
                       "NULL ORDER BY createdAt DESC, pk DESC LIMIT 1;"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, "text:note one");
}

TEST(CardActions, ClickingACardPutsEveryRepresentationBackOnTheClipboard)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    // Each new card is the first of the folder; a click on it copies it back.
    offer("plain words from elsewhere", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << app.log().join('\n').toStdString();
    offerSomethingElse();
    clickAt(user, window, firstCard);
    EXPECT_TRUE(waitForClipboard(QStringLiteral("text/plain"), [](const QByteArray& held) {
        return held == "plain words from elsewhere";
    })) << app.log().join('\n').toStdString();
    EXPECT_EQ(clipboardAs(QStringLiteral("UTF8_STRING")), "plain words from elsewhere");

    offer("<p>Some <b>bold</b> words</p>", QStringLiteral("text/html"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 2)) << app.log().join('\n').toStdString();
    offerSomethingElse();
    clickAt(user, window, firstCard);
    EXPECT_TRUE(waitForClipboard(QStringLiteral("text/html"), [](const QByteArray& held) {
        return held.contains("<b>bold</b>");
    })) << app.log().join('\n').toStdString();
    EXPECT_EQ(clipboardAs(QStringLiteral("text/plain")).trimmed(), "Some bold words");

    const QByteArray picture = png();
    offer(picture, QStringLiteral("image/png"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 3)) << app.log().join('\n').toStdString();
    offerSomethingElse();
    clickAt(user, window, firstCard);
    EXPECT_TRUE(waitForClipboard(QStringLiteral("TARGETS"), [](const QByteArray& held) {
        return held.contains("image/png");
    })) << app.log().join('\n').toStdString();
    const QImage back = QImage::fromData(clipboardAs(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(back.size(), QImage::fromData(picture).size());
    EXPECT_EQ(back.pixelColor(10, 10), QColor(0x2a, 0x9d, 0x8f));
}

TEST(CardActions, AnEditedTextIsStoredAndStillThereAfterARestart)
{
    Session user;
    auto& first = user.start();
    QString window = startInEmptyFolder(user, first);
    ASSERT_FALSE(window.isEmpty()) << first.log().join('\n').toStdString();
    offer("first draft", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, first, window, 1)) << first.log().join('\n').toStdString();

    // The card menu's Edit (after Select and its divider) opens the editor on the card.
    ASSERT_TRUE(openFirstCardMenu(user, first, window));
    user.typeKeys(window, {"Down", "Down", "Return"});
    ASSERT_TRUE(first.waitForLog("editor opened")) << first.log().join('\n').toStdString();
    // An existing card's editor takes no field by itself: a click puts the caret in the
    // content, whose text is then replaced.
    const QSize size = user.windowSize(window);
    clickAt(user, window, QPoint(size.width() / 2, size.height() / 2 + 20));
    user.typeKeys(window, {"ctrl+a", "f", "i", "n", "a", "l", "space", "w", "o", "r", "d", "s"});
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/editor-edit.png"));
    user.typeKeys(window, {"ctrl+Return"});
    ASSERT_TRUE(first.waitForLog("editor closed")) << first.log().join('\n').toStdString();
    EXPECT_EQ(newestContent(user), "final words");

    ASSERT_TRUE(first.stop());
    auto& second = user.start();
    window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << second.log().join('\n').toStdString();
    ASSERT_TRUE(second.waitForLog("home shows folder 2 of 2, 1 cards"))
        << second.log().join('\n').toStdString();
    EXPECT_EQ(newestContent(user), "final words");
    // The card the grid shows first is the edited one: its shortcut copies the new text.
    offerSomethingElse();
    user.typeKeys(window, {"ctrl+1"});
    EXPECT_TRUE(waitForClipboard(QStringLiteral("text/plain"), [](const QByteArray& held) {
        return held == "final words";
    })) << second.log().join('\n').toStdString();
}

namespace {

// Twenty megabytes of text, as legal a card as any: one word over and over with a few
// letters outside ASCII at the end.
QByteArray twentyMegabytes()
{
    QByteArray body("A very long text: ");
    body += QByteArray("lorem ").repeated(20 * 1024 * 1024 / 6);
    body += "und zur\xc3\xbc" "ck";
    return body;
}

// Pastes twenty megabytes of text into an empty folder, opens Edit on the card, cancels and
// opens it again: the window answers at once, the title field takes "Big" and Ctrl+Return
// saves it. The store then holds the new title and the body byte for byte as pasted. With
// `shot` set, the open editor is pictured there.
void editTwentyMegabytes(bool dark, const QString& shot)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    user.serveAppearance(dark);
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    const QByteArray body = twentyMegabytes();
    offer(body, QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << app.log().join('\n').toStdString();

    // The card menu's Edit (after Select and its divider) opens the editor on the card, and
    // the window goes on answering while the body is read: Escape closes it again.
    ASSERT_TRUE(openFirstCardMenu(user, app, window));
    user.typeKeys(window, {"Down", "Down", "Return"});
    ASSERT_TRUE(app.waitForLog("editor opened")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"Escape"});
    ASSERT_TRUE(app.waitForLog("editor closed")) << app.log().join('\n').toStdString();

    // The sheet tells of its card only while it is shown.
    const int readBefore = app.count("editor read its card");
    ASSERT_TRUE(openFirstCardMenu(user, app, window));
    user.typeKeys(window, {"Down", "Down", "Return"});
    ASSERT_TRUE(Session::waitUntil([&] { return app.count("editor opened") == 2; }, 15000))
        << app.log().join('\n').toStdString();
    // A stored card's editor gives the keyboard to its title, which takes typing at once;
    // Save waits for the body.
    user.typeKeys(window, {"B", "i", "g"});
    ASSERT_TRUE(Session::waitUntil([&] { return app.count("editor read its card") > readBefore; }, 15000))
        << app.log().join('\n').toStdString();
    if (!shot.isEmpty()) {
        user.screenshot().save(shot);
        std::printf("%s\n", qPrintable(shot));
    }
    user.typeKeys(window, {"ctrl+Return"});
    ASSERT_TRUE(Session::waitUntil([&] { return app.count("editor closed") == 2; }, 15000))
        << app.log().join('\n').toStdString();

    EXPECT_EQ(storeValue(user, QStringLiteral("SELECT title FROM ClipCard WHERE deletedAt IS "
                                              "NULL ORDER BY createdAt DESC, pk DESC LIMIT 1;")),
              "Big");
    EXPECT_TRUE(newestContent(user).toUtf8() == body) << "the body as pasted, byte for byte";
}

} // namespace

TEST(CardActions, ACardOfTwentyMegabytesIsEditedWhileTheWindowAnswers)
{
    editTwentyMegabytes(false, QString());
}

// Not a check: the editor on a card of twenty megabytes in light and dark, for a person to
// look at. Run with --gtest_also_run_disabled_tests and PINORA_E2E_SHOTS=<directory>.
TEST(CardActionsPictures, DISABLED_EditorOfATwentyMegabyteCard)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    for (bool dark : {false, true})
        editTwentyMegabytes(dark, dir + QStringLiteral("/editor-large-") +
                                      (dark ? "dark" : "light") + QStringLiteral(".png"));
}

TEST(CardActions, TextRecognisedInAnImageCardIsOnTheClipboard)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    offer(pngOfText(QStringLiteral("PINORA 2026")), QStringLiteral("image/png"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << app.log().join('\n').toStdString();
    offerSomethingElse();

    // The image card's menu: Select, its divider, then Copy Text from Image.
    ASSERT_TRUE(openFirstCardMenu(user, app, window));
    user.typeKeys(window, {"Down", "Down", "Return"});
    QByteArray read;
    EXPECT_TRUE(waitForClipboard(QStringLiteral("text/plain"),
                                 [&](const QByteArray& held) {
                                     read = held;
                                     return held.contains("PINORA");
                                 }))
        << "read: " << read.toStdString() << "\n"
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(read.contains("2026")) << read.toStdString();
}
