#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora::e2e;

namespace {

// The home screen of a first start, showing the second, empty starter folder.
QString startInEmptyFolder(Session& user, Session::Program& app)
{
    const QString window = startHome(user, app);
    if (window.isEmpty())
        return {};
    if (!chooseInFolderMenu(user, app, window, 3) ||
        !app.waitForLog("home shows folder 2 of 2, 0 cards"))
        return {};
    return window;
}

// Puts `bytes` on the clipboard as `mimeType` through xclip, as another program would.
void offer(const QByteArray& bytes, const QString& mimeType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("offered"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Session::run(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("xclip -selection clipboard -t \"$0\" -i \"$1\" >/dev/null 2>&1"),
                  mimeType, path});
}

QByteArray png()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x2a, 0x9d, 0x8f));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The types of the newest live cards, newest first, as the store holds them.
QStringList newestTypes(const Session& user, int count)
{
    const auto out = Session::run(
        QStringLiteral("sqlite3"),
        {user.storePath(), QStringLiteral("SELECT typeRawValue FROM ClipCard WHERE deletedAt IS "
                                          "NULL ORDER BY createdAt DESC, pk DESC LIMIT %1;")
                               .arg(count)});
    return out ? QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
               : QStringList();
}

bool pasteAndWait(Session& user, Session::Program& app, const QString& window, int captures)
{
    user.typeKeys(window, {"ctrl+v"});
    return Session::waitUntil(
        [&] { return app.count(QStringLiteral("clipboard captured: 1 added")) >= captures; },
        15000);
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
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(size.width() - 76), QStringLiteral("46"), QStringLiteral("click"),
                  QStringLiteral("1")});
    Session::waitUntil([] { return false; }, 400);
    user.typeKeys(window, {"Down", "Return"});
    ASSERT_TRUE(app.waitForLog("editor opened")) << app.log().join('\n').toStdString();
    // The content field has the keyboard; Ctrl+Return saves.
    user.typeKeys(window, {"n", "o", "t", "e", "space", "o", "n", "e"});
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/editor-new.png"));
    user.typeKeys(window, {"ctrl+Return"});
    ASSERT_TRUE(app.waitForLog("editor closed")) << app.log().join('\n').toStdString();

    const auto stored = Session::run(
        QStringLiteral("sqlite3"),
        {user.storePath(), QStringLiteral("SELECT typeRawValue || ':' || content FROM ClipCard "
                                          "WHERE deletedAt IS NULL ORDER BY createdAt DESC, pk "
                                          "DESC LIMIT 1;")});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QString::fromUtf8(*stored).trimmed(), "text:note one");
}
