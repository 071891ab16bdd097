#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace pinora::e2e;

// Every entry of the card menu, for each kind of card, run once in the real program under a
// window manager from the keyboard, as a user of the menu does; each checks what it did.
// What leaves the program for the desktop (a file opened, a file shown in its folder) is
// checked where it arrives: an `xdg-open` of the test's own and a file manager on the
// test's session bus.

namespace {

QString fail(Session::Program& app)
{
    return app.log().join('\n');
}

// A kind of card: what another program copies to make it, the entries of its menu in their
// order (dividers take no step), and the plain text its copies carry.
struct Kind {
    const char* type;
    QByteArray offered;
    QString mimeType;
    QStringList entries;
    QString plainText;
};

QList<Kind> kinds()
{
    const QStringList text = {"select", "edit", "share", "moveTo", "copyTo", "delete"};
    return {
        {"text", "words of a walk", "text/plain", text, "words of a walk"},
        {"link", "https://example.org/walk", "text/plain",
         {"select", "copyAsPlainText", "edit", "share", "moveTo", "copyTo", "delete"},
         "https://example.org/walk"},
        {"richText", "<p>Some <b>bold</b> walk</p>", "text/html",
         {"select", "copyAsPlainText", "edit", "convertToPlainText", "share", "moveTo", "copyTo",
          "delete"},
         "Some bold walk"},
        {"image", pngOfText(QStringLiteral("WALK")), "image/png",
         {"select", "copyImageText", "edit", "share", "moveTo", "delete"}, "WALK"},
        {"color", "#3366CC", "text/plain",
         {"select", "copyAsPlainText", "edit", "share", "moveTo", "copyTo", "delete"}, "#3366CC"},
    };
}

// The user in the second, empty starter folder, with the desktop's opener and file manager
// standing by.
class CardMenuWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QString::fromUtf8(test->name());
        if (name.endsWith(QLatin1String("InTheDark")))
            user.serveAppearance(true);
        // A desktop's launcher may start the program anywhere.
        if (name.endsWith(QLatin1String("StartedElsewhere"))) {
            startedIn = user.home() + QStringLiteral("/../elsewhere");
            ASSERT_TRUE(QDir().mkpath(startedIn));
            user.setWorkingDirectory(startedIn);
        }
        openerLog = user.serveOpener();
        user.serveFileManager();
        app = &user.start();
        window = startInEmptyFolder(user, *app);
        ASSERT_FALSE(window.isEmpty()) << fail(*app).toStdString();
        firstFolder = storeValue(user, QStringLiteral("SELECT id FROM Folder WHERE deletedAt IS "
                                                      "NULL ORDER BY sortOrder, id LIMIT 1;"));
        ASSERT_FALSE(firstFolder.isEmpty());
    }

    // Opens the first card's menu and takes `entry` of `entries` with the keyboard, then
    // types `then` (Return takes it; Right opens its submenu, where Down steps on).
    void choose(const QStringList& entries, const QString& entry, QStringList then = {"Return"})
    {
        const int at = int(entries.indexOf(entry));
        ASSERT_GE(at, 0) << entry.toStdString();
        // A card that still shows what the last entry did (its feedback fading, a cell moving
        // in) may let the click through to nothing: the walk clicks a card at rest.
        ASSERT_TRUE(settles(firstCard)) << entry.toStdString();
        ASSERT_TRUE(openFirstCardMenu(user, *app, window)) << entry.toStdString() << noMenu(entry);
        shoot(QStringLiteral("card-menu"));
        QStringList keys;
        for (int i = 0; i <= at; ++i)
            keys << QStringLiteral("Down");
        user.typeKeys(window, keys + then);
    }

    // What the screen and the window manager showed when a card's menu did not open: the
    // picture is kept as no-menu-<entry>-<kind>.png, the windows are told in the failure.
    std::string noMenu(const QString& entry)
    {
        shoot(QStringLiteral("no-menu-%1").arg(entry));
        const auto said = [](const QStringList& arguments) {
            return QString::fromUtf8(Session::run(QStringLiteral("xdotool"), arguments)
                                         .value_or(QByteArrayLiteral("?"))
                                         .trimmed())
                .toStdString();
        };
        return "\nthe window " + window.toStdString() + ", the active window " +
               said({QStringLiteral("getactivewindow")}) + ", the focused window " +
               said({QStringLiteral("getwindowfocus")}) + ", the pointer " +
               said({QStringLiteral("getmouselocation")});
    }

    // Puts a placeholder on the clipboard, runs `act`, and waits until the clipboard's
    // `target` holds what `holds` accepts.
    bool copies(const std::function<void()>& act, const QString& target,
                const std::function<bool(const QByteArray&)>& holds)
    {
        copyText(QStringLiteral("-"));
        if (!Session::waitUntil([] { return clipboardPlainText() == QStringLiteral("-"); }, 5000))
            return false;
        act();
        return waitForClipboard(target, holds);
    }

    // Waits until the window's place `at` looks the same in a few grabs in a row.
    bool settles(QPoint at)
    {
        const QRect place(screenPoint(user, window, at), QSize(24, 24));
        QImage last = user.screenshot().copy(place);
        int same = 0;
        return Session::waitUntil(
            [&] {
                const QImage now = user.screenshot().copy(place);
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            15000);
    }

    // Saves what the screen shows as `name`-<kind>.png where the run keeps its pictures.
    void shoot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
        const QString path = shots + QStringLiteral("/%1-%2.png").arg(name, shown);
        if (!shots.isEmpty() && !QFile::exists(path))
            user.screenshot().save(path);
    }

    // Waits until the program has logged `line` more often than `before` times.
    bool logsAgain(const QString& line, int before)
    {
        return Session::waitUntil([&] { return app->count(line) > before; }, 15000);
    }

    int cardsIn(const QString& folder)
    {
        return storeValue(user, QStringLiteral("SELECT count(*) FROM ClipCard WHERE deletedAt "
                                               "IS NULL AND folderID = '%1';")
                                    .arg(folder))
            .toInt();
    }

    QString card(const QString& column)
    {
        return storeValue(user, QStringLiteral("SELECT %1 FROM ClipCard JOIN ClipCardBody USING (pk) WHERE deletedAt IS NULL "
                                               "AND folderID != '%2' LIMIT 1;")
                                    .arg(column, firstFolder));
    }

    void walk(const Kind& kind);
    void share(const QStringList& entries, const Kind& kind);

    Session user;
    Session::Program* app = nullptr;
    QString window;
    QString openerLog;
    QString firstFolder;
    QString shown;
    QString startedIn;
};

void CardMenuWalk::share(const QStringList& entries, const Kind& kind)
{
    SCOPED_TRACE(kind.type);
    // Export: Qt's own file dialog, opened on the home folder with the suggested name typed
    // in; Save saves there. The dialog, 600 by 400, opens in the middle of the window; Save
    // is its button left of Cancel, where the card menu and its submenu never reach.
    const QStringList before = QDir(user.home()).entryList(QDir::Files);
    const QSize size = user.windowSize(window);
    const QPoint save(size.width() / 2 + 161, size.height() / 2 + 175);
    ASSERT_TRUE(changesAt(user, window, save,
                          [&] { choose(entries, "share", {"Right", "Return"}); }))
        << fail(*app).toStdString();
    // The line is written as the dialog opens; it reaches the test through a pipe of its own.
    EXPECT_TRUE(app->waitForLog(QStringLiteral("a file dialog opens: Qt's own")));
    shoot(QStringLiteral("export"));
    clickAt(user, window, save);
    QStringList exported;
    Session::waitUntil(
        [&] {
            exported = QDir(user.home()).entryList(QDir::Files);
            for (const QString& name : before)
                exported.removeAll(name);
            return !exported.isEmpty() && QFileInfo(user.home() + u'/' + exported.first()).size() > 0;
        },
        15000);
    ASSERT_EQ(exported.size(), 1) << fail(*app).toStdString();
    if (kind.type != QLatin1String("image")) {
        QFile file(user.home() + u'/' + exported.first());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(kind.plainText.section(u' ', -1)))
            << exported.first().toStdString();
    }

    // Open with Default Application reaches the desktop's opener with the share file.
    QFile::remove(openerLog);
    choose(entries, "share", {"Right", "Down", "Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            QFile file(openerLog);
            return file.open(QIODevice::ReadOnly) && !file.readAll().trimmed().isEmpty();
        },
        15000))
        << fail(*app).toStdString();

    // Show in Folder asks the desktop's file manager to show the share file.
    const int shown = int(user.shownInFileManager().size());
    choose(entries, "share", {"Right", "Down", "Down", "Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] { return user.shownInFileManager().size() > shown; }, 15000))
        << fail(*app).toStdString();
    EXPECT_TRUE(user.shownInFileManager().value(shown).startsWith(QStringLiteral("file:///")));

    // Copy File puts the share file on the clipboard as a file.
    EXPECT_TRUE(copies([&] { choose(entries, "share", {"Right", "Down", "Down", "Down", "Return"}); },
                       QStringLiteral("text/uri-list"),
                       [](const QByteArray& held) { return held.startsWith("file:///"); }))
        << fail(*app).toStdString();
}

void CardMenuWalk::walk(const Kind& kind)
{
    SCOPED_TRACE(kind.type);
    shown = QLatin1String(kind.type);
    const int before = liveCards(user);
    offer(kind.offered, kind.mimeType);
    ASSERT_TRUE(pasteAndWait(user, *app, window,
                             app->count(QStringLiteral("clipboard captured: 1 added")) + 1))
        << fail(*app).toStdString();
    ASSERT_EQ(card(QStringLiteral("typeRawValue")), QLatin1String(kind.type));
    QStringList entries = kind.entries;
    const bool image = kind.type == QLatin1String("image");
    if (image) {
        // The card shows once its thumbnail is stored.
        const QDir blobs(QFileInfo(user.storePath()).absolutePath() + QStringLiteral("/blobs"));
        ASSERT_TRUE(Session::waitUntil(
            [&] { return !blobs.entryList({QStringLiteral("*-thumb.img")}, QDir::Files).isEmpty(); },
            30000))
            << fail(*app).toStdString();
    }
    const QString copiedTarget = image ? QStringLiteral("image/png") : QStringLiteral("text/plain");
    const auto carriesCard = [&](const QByteArray& held) {
        return image ? !QImage::fromData(held).isNull()
                     : QString::fromUtf8(held).contains(kind.plainText.section(u' ', -1));
    };

    // Select picks the card; Ctrl+C copies what is picked, and Escape ends the picking.
    EXPECT_TRUE(copies(
        [&] {
            choose(entries, "select");
            user.typeKeys(window, {"ctrl+c"});
        },
        copiedTarget, carriesCard))
        << fail(*app).toStdString();
    user.typeKeys(window, {"Escape"});

    if (entries.contains("copyAsPlainText")) {
        EXPECT_TRUE(copies([&] { choose(entries, "copyAsPlainText"); },
                           QStringLiteral("text/plain"),
                           [&](const QByteArray& held) {
                               return QString::fromUtf8(held).trimmed() == kind.plainText;
                           }))
            << fail(*app).toStdString();
        EXPECT_FALSE(clipboardAs(QStringLiteral("TARGETS")).contains("text/html"));
    }
    if (entries.contains("copyImageText")) {
        EXPECT_TRUE(copies([&] { choose(entries, "copyImageText"); },
                           QStringLiteral("text/plain"),
                           [&](const QByteArray& held) { return held.contains("WALK"); }))
            << fail(*app).toStdString();
    }

    // Edit opens the editor; Escape cancels it and leaves the card as it was, Ctrl+Return
    // saves what was typed.
    const QString opened = QStringLiteral("editor opened");
    const QString closed = QStringLiteral("editor closed");
    const QString stored = card(QStringLiteral("title || '|' || content"));
    int editors = app->count(opened);
    choose(entries, "edit");
    ASSERT_TRUE(logsAgain(opened, editors)) << fail(*app).toStdString();
    user.typeKeys(window, {"x", "Escape"});
    ASSERT_TRUE(logsAgain(closed, editors)) << fail(*app).toStdString();
    EXPECT_EQ(card(QStringLiteral("title || '|' || content")), stored);
    if (kind.type == QLatin1String("text")) {
        editors = app->count(opened);
        choose(entries, "edit");
        ASSERT_TRUE(logsAgain(opened, editors)) << fail(*app).toStdString();
        user.typeKeys(window, {"End", "exclam", "ctrl+Return"});
        ASSERT_TRUE(logsAgain(closed, editors)) << fail(*app).toStdString();
        EXPECT_TRUE(Session::waitUntil(
            [&] { return card(QStringLiteral("title || '|' || content")).contains(u'!'); },
            15000))
            << fail(*app).toStdString();
    }

    share(entries, kind);

    if (entries.contains("convertToPlainText")) {
        // The question answers from the keyboard: Right moves from Cancel to Convert.
        choose(entries, "convertToPlainText");
        user.typeKeys(window, {"Right", "Return"});
        EXPECT_TRUE(Session::waitUntil(
            [&] { return card(QStringLiteral("typeRawValue")) == QLatin1String("text"); }, 15000))
            << fail(*app).toStdString();
        entries = kinds().first().entries;
    }

    if (entries.contains("copyTo")) {
        const int copiedBefore = cardsIn(firstFolder);
        choose(entries, "copyTo", {"Right", "Return"});
        EXPECT_TRUE(
            Session::waitUntil([&] { return cardsIn(firstFolder) == copiedBefore + 1; }, 15000))
            << fail(*app).toStdString();
    }

    // Move To takes the card to the first folder, in front of its cards; Delete there asks,
    // and the keyboard answers.
    const int movedBefore = cardsIn(firstFolder);
    choose(entries, "moveTo", {"Right", "Return"});
    ASSERT_TRUE(Session::waitUntil([&] { return cardsIn(firstFolder) == movedBefore + 1; }, 15000))
        << fail(*app).toStdString();
    const int firstShown = app->count(QStringLiteral("home shows folder 1 of 2"));
    user.typeKeys(window, {"ctrl+shift+braceleft"});
    ASSERT_TRUE(Session::waitUntil(
        [&] { return app->count(QStringLiteral("home shows folder 1 of 2")) > firstShown; },
        15000))
        << fail(*app).toStdString();
    const int live = liveCards(user);
    const QSize size = user.windowSize(window);
    // The question, 360 wide in the middle of the window, reaches right of the menu.
    ASSERT_TRUE(changesAt(user, window, QPoint(size.width() / 2 + 110, size.height() / 2),
                          [&] { choose(entries, "delete"); }))
        << fail(*app).toStdString();
    user.typeKeys(window, {"Right"});
    shoot(QStringLiteral("delete-question"));
    user.typeKeys(window, {"Return"});
    EXPECT_TRUE(Session::waitUntil([&] { return liveCards(user) == live - 1; }, 15000))
        << fail(*app).toStdString();
    const int secondShown = app->count(QStringLiteral("home shows folder 2 of 2, 0 cards"));
    user.typeKeys(window, {"ctrl+shift+braceright"});
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            return app->count(QStringLiteral("home shows folder 2 of 2, 0 cards")) > secondShown;
        },
        15000))
        << fail(*app).toStdString();
    EXPECT_EQ(liveCards(user), before + (entries.contains("copyTo") ? 1 : 0));
}

} // namespace

// In the dark, where the menus, the questions and the file dialog follow the theme. First
// of the walk: the appearance is served on the test's bus before any program asks the
// desktop's own portal for it.
TEST_F(CardMenuWalk, ColourCardInTheDark)
{
    walk(kinds().at(4));
}

// One kind a program run: after a walk has gone to the first folder and back, the next
// card pasted into the second folder may not open its menu for a while (the grid shows a
// card of the first folder in its place), a fault of the grid left for its own mend.
TEST_F(CardMenuWalk, TextCard)
{
    walk(kinds().at(0));
}

TEST_F(CardMenuWalk, LinkCard)
{
    walk(kinds().at(1));
}

TEST_F(CardMenuWalk, RichTextCard)
{
    walk(kinds().at(2));
}

TEST_F(CardMenuWalk, ImageCard)
{
    walk(kinds().at(3));
}

// Export writes where the user chose, whatever folder the program was started in: the
// chooser opens in the home folder with the card's name proposed, and a name typed over it
// is the file written there. Nothing lands in the folder the program started in.
TEST_F(CardMenuWalk, ExportWritesWhereTheUserChoseWhenStartedElsewhere)
{
    shown = QStringLiteral("typed");
    const Kind kind = kinds().at(0);
    offer(kind.offered, kind.mimeType);
    ASSERT_TRUE(pasteAndWait(user, *app, window,
                             app->count(QStringLiteral("clipboard captured: 1 added")) + 1))
        << fail(*app).toStdString();

    // Qt's own dialog, 600 by 400 in the middle of the window: the name field and Save at
    // its bottom.
    const QSize size = user.windowSize(window);
    const QPoint save(size.width() / 2 + 161, size.height() / 2 + 175);
    const QPoint nameField(size.width() / 2 - 55, size.height() / 2 + 146);
    const auto openExport = [&] {
        const int dialogs = app->count(QStringLiteral("a file dialog opens"));
        ASSERT_TRUE(changesAt(user, window, save,
                              [&] { choose(kind.entries, "share", {"Right", "Return"}); }))
            << fail(*app).toStdString();
        ASSERT_TRUE(logsAgain(QStringLiteral("a file dialog opens"), dialogs));
    };
    const auto typeName = [&](const QString& name) {
        clickAt(user, window, nameField);
        user.typeKeys(window, {"ctrl+a"});
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("type"), name});
    };
    const auto written = [&](const QString& path) {
        return Session::waitUntil(
            [&] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) &&
                       QString::fromUtf8(file.readAll()) == kind.plainText;
            },
            15000);
    };

    // The proposed name, saved at once, lands in the home folder.
    ASSERT_NO_FATAL_FAILURE(openExport());
    shoot(QStringLiteral("export-proposed"));
    clickAt(user, window, save);
    EXPECT_TRUE(written(user.home() + QStringLiteral("/Pinora.txt"))) << fail(*app).toStdString();

    // A name typed over it is the name written; typed once the listing is in (it fills in
    // after the dialog opens), where an empty list looks as it does lower down.
    ASSERT_NO_FATAL_FAILURE(openExport());
    const auto place = [&](QPoint at) {
        return user.screenshot().copy(QRect(screenPoint(user, window, at), QSize(16, 16)));
    };
    const QPoint firstRowIcon(size.width() / 2 - 272, size.height() / 2 - 146);
    ASSERT_TRUE(Session::waitUntil(
        [&] { return place(firstRowIcon) != place(firstRowIcon + QPoint(0, 200)); }, 15000));
    typeName(QStringLiteral("typed away #1.txt"));
    shoot(QStringLiteral("export-typed"));
    clickAt(user, window, save);
    EXPECT_TRUE(written(user.home() + QStringLiteral("/typed away #1.txt")))
        << fail(*app).toStdString();

    EXPECT_TRUE(QDir(startedIn).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Export to a name that is taken asks first, in the window, with the mark on Cancel: Cancel
// leaves the user's file byte for byte as it was, Replace writes the card there. Return in
// the dialog's name field saves as Save does.
TEST_F(CardMenuWalk, ExportAsksBeforeReplacingAFileAndSavesOnReturn)
{
    shown = QStringLiteral("replace");
    const Kind kind = kinds().at(0);
    offer(kind.offered, kind.mimeType);
    ASSERT_TRUE(pasteAndWait(user, *app, window,
                             app->count(QStringLiteral("clipboard captured: 1 added")) + 1))
        << fail(*app).toStdString();
    const QString taken = user.home() + QStringLiteral("/Pinora.txt");
    const QByteArray users(42, 'u');
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(users);
    }
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Qt's own dialog, 600 by 400 in the middle of the window: the name field and Save at
    // its bottom.
    const QSize size = user.windowSize(window);
    const QPoint save(size.width() / 2 + 161, size.height() / 2 + 175);
    const QPoint nameField(size.width() / 2 - 55, size.height() / 2 + 146);
    const auto openExport = [&] {
        const int dialogs = app->count(QStringLiteral("a file dialog opens"));
        ASSERT_TRUE(changesAt(user, window, save,
                              [&] { choose(kind.entries, "share", {"Right", "Return"}); }))
            << fail(*app).toStdString();
        ASSERT_TRUE(logsAgain(QStringLiteral("a file dialog opens"), dialogs));
    };
    const QString asked = QStringLiteral("a save asks before replacing a file");

    // Save on the proposed name, which is taken: the question, and nothing written.
    ASSERT_NO_FATAL_FAILURE(openExport());
    int asks = app->count(asked);
    clickAt(user, window, save);
    ASSERT_TRUE(logsAgain(asked, asks)) << fail(*app).toStdString();
    shoot(QStringLiteral("export-replace-question"));
    EXPECT_EQ(contents(taken), users);
    // Return takes Cancel, where the mark starts.
    const int kept = app->count(QStringLiteral("a save keeps the file"));
    user.typeKeys(window, {"Return"});
    ASSERT_TRUE(logsAgain(QStringLiteral("a save keeps the file"), kept))
        << fail(*app).toStdString();
    EXPECT_EQ(contents(taken), users) << "Cancel leaves the file as it was";

    // Again, and Replace: the card's text is the file.
    ASSERT_NO_FATAL_FAILURE(openExport());
    asks = app->count(asked);
    clickAt(user, window, save);
    ASSERT_TRUE(logsAgain(asked, asks)) << fail(*app).toStdString();
    EXPECT_EQ(contents(taken), users);
    user.typeKeys(window, {"Right", "Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] { return QString::fromUtf8(contents(taken)) == kind.plainText; }, 15000))
        << fail(*app).toStdString();

    // A new name typed in the field, then Return: saved there, with no question.
    asks = app->count(asked);
    ASSERT_NO_FATAL_FAILURE(openExport());
    const auto place = [&](QPoint at) {
        return user.screenshot().copy(QRect(screenPoint(user, window, at), QSize(16, 16)));
    };
    const QPoint firstRowIcon(size.width() / 2 - 272, size.height() / 2 - 146);
    ASSERT_TRUE(Session::waitUntil(
        [&] { return place(firstRowIcon) != place(firstRowIcon + QPoint(0, 200)); }, 15000));
    clickAt(user, window, nameField);
    user.typeKeys(window, {"ctrl+a"});
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("by return.txt")});
    user.typeKeys(window, {"Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return QString::fromUtf8(contents(user.home() + QStringLiteral("/by return.txt"))) ==
                   kind.plainText;
        },
        15000))
        << fail(*app).toStdString();
    EXPECT_EQ(app->count(asked), asks);
}
