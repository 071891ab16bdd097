#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"
#include "XcbTestClient.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

using pinora::e2e::Session;

namespace {

const QString panelTitle = QStringLiteral("^Pinora Tray Panel$");
const QString cardText = QStringLiteral("hello from the clipboard");
// The auto-paste notice's button in the panel, from the panel's top left corner, below the
// notice's three lines of text.
const QPoint allowButton(70, 134);

// Another program that holds a key combination for itself.
class KeyGrabber : public pinora::testing::XcbTestClient {
public:
    // The key that types "v" in the server's keymap.
    xcb_keycode_t keyForV()
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto mapping = pinora::testing::xcbOwned(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
        if (!mapping)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int key = 0; key < count; ++key) {
            if (syms[key * mapping->keysyms_per_keycode] == 0x76)
                return xcb_keycode_t(setup->min_keycode + key);
        }
        return 0;
    }
    bool grabCtrlAlt(xcb_keycode_t key)
    {
        const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        auto error = pinora::testing::xcbOwned(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, ctrlAlt, key, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC)));
        return !error;
    }
};

// Sees from outside when a program has begun a drag: the drag's source owns the
// drag-and-drop selection while it runs.
class DragWatcher : public pinora::testing::XcbTestClient {
public:
    bool dragRunning()
    {
        auto atom = pinora::testing::xcbOwned(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "XdndSelection"), nullptr));
        if (!atom)
            return false;
        auto owner = pinora::testing::xcbOwned(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
        return owner && owner->owner != XCB_NONE;
    }
};

std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    const auto out = Session::run(program, arguments);
    return out ? std::optional<QString>(QString::fromUtf8(*out).trimmed()) : std::nullopt;
}

QString clipboardText()
{
    return run("xclip", {"-o", "-selection", "clipboard"}).value_or(QString());
}

bool panelShown(bool shown)
{
    return Session::waitUntil(
        [&] {
            // xdotool fails when it finds nothing.
            const auto out = run("xdotool", {"search", "--onlyvisible", "--name", panelTitle});
            const bool visible = out.has_value() && !out->isEmpty();
            return visible == shown;
        },
        15000);
}

// The user in front of a plain window with a text field, Pinora running beside it.
class TrayPanel : public ::testing::Test {
protected:
    void startWith(bool autoPaste, bool consent)
    {
        // The standard preferences suite, in its file form.
        QJsonObject prefs;
        prefs["menuBar.autoPaste"] = QJsonObject{{"type", "bool"}, {"value", autoPaste}};
        prefs["menuBar.autoPasteConsent"] = QJsonObject{{"type", "bool"}, {"value", consent}};
        const QString dir = user.environment().value("XDG_CONFIG_HOME") + "/Pinora";
        QDir().mkpath(dir);
        QFile file(dir + "/com.brackwell.Pinora.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(prefs).toJson());
        file.close();

        app = &user.start();
        // The hot key is grabbed once Pinora says so; a press before that would reach the
        // window in front as a letter.
        ASSERT_TRUE(app->waitForLog("global shortcut registered"))
            << app->log().join('\n').toStdString();
        ASSERT_TRUE(app->waitForLog("menu bar ready")) << app->log().join('\n').toStdString();
        typedPath = user.home() + "/typed.txt";
        openTarget(PINORA_TEXT_WINDOW, {typedPath}, "^Pinora test window$");
    }

    // Starts the program the card is pasted into and waits for its window, named by
    // `title` (a pattern).
    void openTarget(const QString& program, const QStringList& arguments, const QString& title)
    {
        textWindow.setProgram(program);
        textWindow.setArguments(arguments);
        textWindow.setProcessEnvironment(user.environment());
        textWindow.start();
        ASSERT_TRUE(textWindow.waitForStarted()) << program.toStdString();
        ASSERT_TRUE(Session::waitUntil(
            [&] {
                window = run("xdotool", {"search", "--onlyvisible", "--name", title})
                             .value_or(QString())
                             .split('\n')
                             .first();
                return !window.isEmpty();
            },
            15000))
            << program.toStdString();
    }

    ~TrayPanel() override
    {
        textWindow.kill();
        textWindow.waitForFinished();
    }

    // How many live cards hold `content`, read from the store as another process would.
    int storedCards(const QString& content)
    {
        const auto out = user.queryStore(
            QStringLiteral("SELECT count(*) FROM ClipCard JOIN ClipCardBody USING (pk) WHERE "
                           "deletedAt IS NULL AND content = '%1'")
                .arg(content));
        return out ? out->toInt() : -1;
    }

    QString focused() { return run("xdotool", {"getwindowfocus"}).value_or(QString()); }

    // The titles of the cards in the first folder, in their order, read from the store.
    QStringList firstFolderTitles()
    {
        const auto out = user.queryStore(
            "SELECT group_concat(title, '|') FROM (SELECT title FROM ClipCard WHERE deletedAt IS "
            "NULL AND folderID = (SELECT id FROM Folder WHERE deletedAt IS NULL ORDER BY "
            "sortOrder, id LIMIT 1) ORDER BY sortKey, id)");
        return out && !out->isEmpty() ? out->split('|') : QStringList();
    }

    // Where the shown tray panel's top left corner is on the screen.
    std::optional<QPoint> panelOrigin()
    {
        const auto id = run("xdotool", {"search", "--onlyvisible", "--name", panelTitle});
        if (!id || id->isEmpty())
            return std::nullopt;
        return user.windowGeometry(id->split('\n').first()).topLeft();
    }

    QString typed()
    {
        QFile file(typedPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Presses the hot key once and waits until Pinora heard it.
    void pressHotKey()
    {
        const int before = app->count("hot key pressed");
        run("xdotool", {"key", "ctrl+alt+v"});
        ASSERT_TRUE(
            Session::waitUntil([&] { return app->count("hot key pressed") > before; }, 15000))
            << app->log().join('\n').toStdString();
    }

    // The pasted text shows while Pinora still holds the paste keys down; they are up
    // once it says the keystroke was sent. A scenario that ended before would leave them
    // down in the X server for the next one, whose hot key would then type a letter.
    void waitForThePasteKeystroke()
    {
        EXPECT_TRUE(app->waitForLog("auto-paste: sent Shift+Insert"))
            << app->log().join('\n').toStdString();
    }

    // Opens the panel over the test window, captures the clipboard into it and chooses the
    // newest card by its slot shortcut.
    void chooseCardFromTheTestWindow(bool numLock, const QString& text = cardText)
    {
        pinora::e2e::copyText(text);
        run("xdotool", {user.hasWindowManager() ? "windowactivate" : "windowfocus",
                        "--sync", window});
        if (numLock)
            run("xdotool", {"key", "Num_Lock"});
        ASSERT_NO_FATAL_FAILURE(pressHotKey());
        ASSERT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
        run("xdotool", {"key", "ctrl+shift+v"});
        ASSERT_TRUE(Session::waitUntil([&] { return storedCards(text) == 1; }, 15000));
        // The digit chooses the card the panel shows first, which it may show a moment after
        // the store holds it.
        const QUuid captured(user.queryStore(
            QStringLiteral("SELECT id FROM ClipCard JOIN ClipCardBody USING (pk) WHERE "
                           "deletedAt IS NULL AND content = '%1'")
                .arg(text)).value_or(QString()));
        ASSERT_FALSE(captured.isNull());
        ASSERT_TRUE(app->waitForLog("panel's first card: " +
                                    captured.toString(QUuid::WithoutBraces)))
            << app->log().join('\n').toStdString();
        // What the user chooses is not what is on the clipboard now.
        pinora::e2e::copyText(QStringLiteral("something else"));
        run("xdotool", {"key", "ctrl+1"});
        ASSERT_TRUE(panelShown(false)) << app->log().join('\n').toStdString();
        if (numLock)
            run("xdotool", {"key", "Num_Lock"});
    }

    Session user;
    Session::Program* app = nullptr;
    QProcess textWindow;
    QString typedPath;
    QString window;
};

TEST_F(TrayPanel, TheHotKeyOpensThePanelAndTheChosenCardIsPastedWhereTheUserWas)
{
    startWith(true, true);
    chooseCardFromTheTestWindow(false);
    EXPECT_TRUE(Session::waitUntil([&] { return focused() == window; }, 5000));
    EXPECT_TRUE(Session::waitUntil([&] { return typed() == cardText; }, 5000))
        << typed().toStdString() << "\n"
        << app->log().join('\n').toStdString();
    waitForThePasteKeystroke();
    EXPECT_EQ(clipboardText(), cardText);
}

// Auto-paste lands where Linux users paste: a GTK field, xterm and a VTE terminal (the Qt
// field is the test window above), under a window manager that moves the focus back. The
// terminals take Ctrl+V as a control character; Shift+Insert with the primary selection
// set pastes in all of them.
TEST_F(TrayPanel, TheChosenCardLandsInAGtkFieldAndInTerminals)
{
    // A window manager, as on a desktop: focus moves through it, and windows get frames.
    ASSERT_TRUE(user.startWindowManager());
    startWith(true, true);
    textWindow.kill();
    textWindow.waitForFinished();
    // Reads exactly the pasted bytes, unbuffered and unechoed, into a file.
    const QString reader = user.home() + "/read-paste.sh";
    QFile script(reader);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nstty -icanon -echo\nexec head -c \"$1\" > \"$2\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Target {
        QString name;
        QString program;
        // The arguments given the byte count to read and the file to write.
        std::function<QStringList(const QString&, const QString&)> arguments;
        QString title;
    };
    const Target targets[] = {
        {"gtk", "zenity", [](const QString&, const QString&) {
             return QStringList{"--entry", "--title", "Pinora GTK field"};
         }, "^Pinora GTK field$"},
        {"xterm", "xterm", [&](const QString& bytes, const QString& landed) {
             return QStringList{"-T", "Pinora xterm", "-e", reader, bytes, landed};
         }, "^Pinora xterm$"},
        {"vte", "lxterminal", [&](const QString& bytes, const QString& landed) {
             return QStringList{"--no-remote", "-t", "Pinora VTE", "-e",
                                reader + " " + bytes + " " + landed};
         }, "^Pinora VTE$"},
    };
    for (const Target& target : targets) {
        const std::string name = target.name.toStdString();
        const QString text = QStringLiteral("pasted into %1 by Pinora").arg(target.name);
        const QString landed = user.home() + "/landed-" + target.name + ".txt";
        const QString bytes = QString::number(text.toUtf8().size());
        openTarget(target.program, target.arguments(bytes, landed), target.title);
        const QString sent = QStringLiteral("auto-paste: sent Shift+Insert");
        const int sentBefore = app->count(sent);
        chooseCardFromTheTestWindow(false, text);
        ASSERT_TRUE(Session::waitUntil([&] { return app->count(sent) > sentBefore; }, 15000))
            << name << "\n" << app->log().join('\n').toStdString();
        QString got;
        if (target.name == "gtk") {
            // The entry prints what it holds when Return accepts it.
            EXPECT_TRUE(Session::waitUntil([&] { return focused() == window; }, 5000)) << name;
            run("xdotool", {"key", "Return"});
            textWindow.waitForFinished(15000);
            got = QString::fromUtf8(textWindow.readAllStandardOutput()).trimmed();
        } else {
            Session::waitUntil(
                [&] {
                    QFile file(landed);
                    got = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                         : QString();
                    return got == text;
                },
                15000);
        }
        EXPECT_EQ(got, text) << name << "\n" << app->log().join('\n').toStdString();
        textWindow.kill();
        textWindow.waitForFinished();
    }
}

// The panel opened by the hot key low on the screen sits wholly on it, also when it grows
// while open: cards pasted into it make it taller. (The placement for every corner and
// screen is a table of the placement function.)
TEST_F(TrayPanel, ThePanelStaysOnTheScreenWhereverThePointerIs)
{
    startWith(false, false);
    const QRect screen(0, 0, 1280, 800);
    // Where the shown panel is, once it is wholly on the screen; its last frame otherwise.
    const auto onScreen = [&](QRect* frame) {
        const auto id = run("xdotool", {"search", "--onlyvisible", "--name", panelTitle});
        if (!id || id->isEmpty())
            return false;
        return Session::waitUntil(
            [&] {
                *frame = user.windowGeometry(id->split('\n').first());
                return frame->height() > 0 && screen.contains(*frame);
            },
            5000);
    };
    run("xdotool", {"mousemove", "640", "790"});
    ASSERT_NO_FATAL_FAILURE(pressHotKey());
    ASSERT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
    QRect frame;
    EXPECT_TRUE(onScreen(&frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                  << frame.height();
    const int emptyHeight = frame.height();
    for (int i = 1; i <= 4; ++i) {
        const QString text = QStringLiteral("card %1 to make the panel tall").arg(i);
        pinora::e2e::copyText(text);
        run("xdotool", {"key", "ctrl+shift+v"});
        ASSERT_TRUE(Session::waitUntil([&] { return storedCards(text) == 1; }, 15000));
    }
    EXPECT_TRUE(Session::waitUntil(
        [&] { return onScreen(&frame) && frame.height() > emptyHeight; }, 15000))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(QDir(dir).filePath("panel-low-on-screen.png"));
}

TEST_F(TrayPanel, TheHotKeyWorksWithNumLockOn)
{
    startWith(true, true);
    chooseCardFromTheTestWindow(true);
    EXPECT_TRUE(Session::waitUntil([&] { return typed() == cardText; }, 5000))
        << "typed: " << typed().toStdString() << "\nclipboard: " << clipboardText().toStdString()
        << "\n" << app->log().join('\n').toStdString();
    waitForThePasteKeystroke();
}

TEST_F(TrayPanel, WithoutConsentNothingIsTypedAndTheCardIsOnTheClipboard)
{
    startWith(true, false);
    chooseCardFromTheTestWindow(false);
    EXPECT_TRUE(app->waitForLog("auto-paste: no accessibility permission; copied only"))
        << app->log().join('\n').toStdString();
    EXPECT_EQ(clipboardText(), cardText);
    EXPECT_EQ(typed(), QString());
}

TEST_F(TrayPanel, EscapeClosesThePanelAndTheWindowInFrontGetsTheFocusBack)
{
    startWith(false, false);
    run("xdotool", {"windowfocus", "--sync", window});
    ASSERT_NO_FATAL_FAILURE(pressHotKey());
    ASSERT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil([&] { return focused() != window; }, 5000));
    run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(panelShown(false));
    EXPECT_TRUE(Session::waitUntil([&] { return focused() == window; }, 5000));
    // The hot key opens it again.
    ASSERT_NO_FATAL_FAILURE(pressHotKey());
    EXPECT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
}

TEST_F(TrayPanel, ACardDraggedOntoAnotherTakesItsPlace)
{
    // Without the smart folders the panel opens on the first starter folder, whose order
    // is the user's.
    const QString group = user.environment().value("XDG_DATA_HOME") + "/group.com.brackwell.Pinora";
    QDir().mkpath(group);
    QFile::setPermissions(group, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile groupPrefs(group + "/group.com.brackwell.Pinora.json");
    ASSERT_TRUE(groupPrefs.open(QIODevice::WriteOnly));
    groupPrefs.write(
        QJsonDocument(QJsonObject{{"hiddenSmartFolders",
                                   QJsonObject{{"type", "string"}, {"value", "recents,images"}}}})
            .toJson());
    groupPrefs.close();
    startWith(true, true);
    run("xdotool", {"windowfocus", "--sync", window});
    // With room below the pointer the panel grows downwards in place; low on the screen it
    // would move up as it grows, under the drag's feet.
    run("xdotool", {"mousemove", "200", "100"});
    ASSERT_NO_FATAL_FAILURE(pressHotKey());
    ASSERT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
    // The first capture lays out the starter folders, and the card joins the first.
    pinora::e2e::copyText(cardText);
    run("xdotool", {"key", "ctrl+shift+v"});
    ASSERT_TRUE(Session::waitUntil([&] { return storedCards(cardText) == 1; }, 15000));
    const QStringList before = firstFolderTitles();
    ASSERT_GE(before.size(), 3) << app->log().join('\n').toStdString();

    // With nothing to say about auto-paste the first row of cells sits right below the
    // header: the first cell's middle is about (80, 120), the third's (388, 120).
    const auto origin = panelOrigin();
    ASSERT_TRUE(origin);
    const auto at = [&](int x) {
        return QStringList{"mousemove", QString::number(origin->x() + x),
                           QString::number(origin->y() + 120)};
    };
    run("xdotool", at(80));
    run("xdotool", {"mousedown", "1"});
    run("xdotool", at(110));
    DragWatcher drags;
    ASSERT_TRUE(Session::waitUntil([&] { return drags.dragRunning(); }, 10000))
        << app->log().join('\n').toStdString();
    for (const int x : {160, 240, 320, 380, 388})
        run("xdotool", at(x));
    run("xdotool", {"mouseup", "1"});
    QStringList expected = before;
    expected.move(0, 2);
    EXPECT_TRUE(Session::waitUntil([&] { return firstFolderTitles() == expected; }, 15000))
        << firstFolderTitles().join('|').toStdString() << "\n"
        << app->log().join('\n').toStdString();
    // A reorder inside the panel neither copies nor closes it; a click on a card still
    // chooses it.
    EXPECT_TRUE(panelShown(true));
    EXPECT_EQ(storedCards(cardText), 1);
    run("xdotool", at(388));
    run("xdotool", {"click", "1"});
    EXPECT_TRUE(panelShown(false));
    const QString chosen = expected.at(2);
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return user.queryStore("SELECT count(*) FROM ClipCard WHERE title = '" + chosen +
                                   "' AND lastUsedAt IS NOT NULL") == "1";
        },
        15000))
        << chosen.toStdString();
}

TEST(TrayPanelHotKey, AHotKeyHeldByAnotherProgramIsReportedAndPinoraKeepsRunning)
{
    Session user;
    KeyGrabber other;
    const xcb_keycode_t v = other.keyForV();
    ASSERT_NE(v, 0);
    ASSERT_TRUE(other.grabCtrlAlt(v));
    other.sync();
    auto& app = user.start();
    EXPECT_TRUE(
        app.waitForLog("global shortcut registration failed (10): another app may already own it"))
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog("menu bar ready"));
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(app.count("global shortcut registered"), 0);
}

// Asked from the panel, the consent box stands over the panel, which stays open; answered
// with Cancel, the panel has the keyboard back and the choice is still there to make.
TEST_F(TrayPanel, TheConsentAskedFromThePanelLeavesThePanelOpen)
{
    ASSERT_TRUE(user.startWindowManager());
    startWith(true, false);
    // The user works in the test window, which the window manager has given the keyboard,
    // as every scenario here starts: pressed the instant it maps, the hot key's panel would
    // meet the window manager's own focus change to the new window.
    run("xdotool", {"windowactivate", "--sync", window});
    run("xdotool", {"mousemove", "60", "60"});
    ASSERT_NO_FATAL_FAILURE(pressHotKey());
    ASSERT_TRUE(panelShown(true)) << app->log().join('\n').toStdString();
    const QString panel =
        run("xdotool", {"search", "--onlyvisible", "--name", panelTitle}).value_or(QString());
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(Session::waitUntil([&] { return focused() == panel; }, 15000));
    const std::optional<QPoint> origin = panelOrigin();
    ASSERT_TRUE(origin);
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(QDir(dir).filePath("panel-asks-consent.png"));

    // The notice's "Allow", read where it is clicked so that a notice laid out anew fails here.
    ASSERT_TRUE(readsAt(user, panel, QRect(allowButton - QPoint(40, 12), QSize(80, 24)),
                        QStringLiteral("Allow")));
    const QPoint allow = *origin + allowButton;
    run("xdotool",
        {"mousemove", QString::number(allow.x()), QString::number(allow.y()), "click", "1"});
    QString box;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            box = focused();
            return !box.isEmpty() && box != panel && box != window;
        },
        15000))
        << app->log().join('\n').toStdString();
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(QDir(dir).filePath("panel-consent-box.png"));
    EXPECT_TRUE(panelShown(true));

    run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(app->waitForLog("panel kept through the consent prompt"))
        << app->log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil([&] { return focused() == panel; }, 15000));
    EXPECT_TRUE(panelShown(true));
    EXPECT_EQ(app->count("panel closed"), 0) << app->log().join('\n').toStdString();
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(QDir(dir).filePath("panel-after-consent.png"));
}

} // namespace
