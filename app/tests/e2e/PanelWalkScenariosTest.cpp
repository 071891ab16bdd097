#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pinora::e2e;

// Every button of the tray panel, opened by its hot key, run once in the real program under a
// window manager; each checks what it did: the store, the clipboard, the preferences, the
// windows.

namespace {

const QString panelTitle = QStringLiteral("^Pinora Tray Panel$");

// Where the shown panel is on the screen; empty while none shows.
QRect panelGeometry(Session& user)
{
    const QStringList panels = windowsNamed(panelTitle);
    return panels.isEmpty() ? QRect() : user.windowGeometry(panels.first());
}

// Where the shown panel is once it stays there: it grows with the cards it loads, and the
// placement moves it up to keep it on the screen.
QRect settledPanel(Session& user)
{
    QRect last = panelGeometry(user);
    int same = 0;
    Session::waitUntil(
        [&] {
            const QRect now = panelGeometry(user);
            same = now == last && now.isValid() ? same + 1 : 0;
            last = now;
            return same >= 3;
        },
        15000);
    return last;
}

// Clicks the panel's point `at` (negative coordinates count from its right and bottom
// edges).
void clickPanel(Session& user, QPoint at)
{
    const QRect panel = settledPanel(user);
    const QPoint point(at.x() < 0 ? panel.right() + 1 + at.x() : panel.left() + at.x(),
                       at.y() < 0 ? panel.bottom() + 1 + at.y() : panel.top() + at.y());
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(point.x()),
                  QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Does `act` and waits until the panel's place `at` shows something else.
bool panelChanges(Session& user, QPoint at, const std::function<void()>& act)
{
    const QRect place(panelGeometry(user).topLeft() + at, QSize(16, 16));
    const QImage before = user.screenshot().copy(place);
    act();
    return Session::waitUntil([&] { return user.screenshot().copy(place) != before; }, 10000);
}

// Presses the panel's hot key and waits until the panel shows.
void openPanelWithHotKey(Session::Program& app)
{
    ASSERT_TRUE(logsAfter(app, QStringLiteral("hot key pressed"), [] {
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
    })) << logOf(app).toStdString();
    ASSERT_TRUE(Session::waitUntil([&] { return !windowsNamed(panelTitle).isEmpty(); }, 15000))
        << "the panel did not open\n"
        << logOf(app).toStdString();
}

// The panel's places: the folder picker in its header; the auto-paste notice's button
// below it; Paste from Clipboard and Open Pinora in its footer; the first card of a folder
// whose cards fill one row, above the footer; the duplicate question's Add, between them.
constexpr QPoint folderPicker(55, 22);
constexpr QPoint turnOnAutoPaste(388, 131);
constexpr QPoint pasteButton(87, -22);
constexpr QPoint openPinora(-52, -22);
constexpr QPoint onlyCardRow(80, -115);
constexpr QPoint addDuplicate(-40, -62);

// The user's preference `key` as the program stored it.
QJsonValue preference(const Session& user, const QString& key)
{
    QFile file(user.home() + QStringLiteral("/../config/Pinora/com.brackwell.Pinora.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toObject().value("value");
}

int cardsIn(const Session& user, const QString& folder, const QString& content)
{
    return storeValue(user, QStringLiteral("SELECT count(*) FROM ClipCard JOIN ClipCardBody USING (pk) WHERE deletedAt IS NULL "
                                           "AND content = '%1' AND folderID = (SELECT id FROM "
                                           "Folder WHERE name = '%2' AND deletedAt IS NULL);")
                                .arg(content, folder))
        .toInt();
}

// Clicks the tray icon at `icon` with `button` ("1" the left, "3" the right).
void clickTrayIcon(const QRect& icon, const char* button)
{
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                  QString::number(icon.center().y()), QStringLiteral("click"),
                  QString::fromLatin1(button)});
}

// A first start's home on a desktop with a tray, its window closed to the tray and the panel
// opened by a click on the icon, with the keyboard: where the icon docked and the panel's
// window (empty when something of it did not happen).
struct PanelFromTheTray {
    QRect icon;
    QString panel;
};
PanelFromTheTray openPanelFromTheTray(Session& user, Session::Program& app)
{
    const QString window = startHome(user, app);
    if (window.isEmpty())
        return {};
    user.typeKeys(window, {"ctrl+w"});
    if (!user.waitForWindowHidden())
        return {};
    const QRect icon = user.waitForTrayIcon();
    if (!icon.isValid())
        return {};
    clickTrayIcon(icon, "1");
    const QStringList panels = user.waitForWindowsNamed(panelTitle);
    if (panels.size() != 1 || !waitForFocus(panels.first()))
        return {icon, {}};
    return {icon, panels.first()};
}

} // namespace

// With the main window closed, the hot key opens the panel; its folder picker shows
// another folder, its Paste button adds the clipboard there (and asks before adding what is
// already saved), and a click on a card copies it.
TEST(PanelWalk, PickerPasteAndCards)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
    user.typeKeys(window, {"ctrl+w"});
    ASSERT_TRUE(user.waitForWindowHidden());
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    const auto shoot = [&](const QString& name) {
        if (!shots.isEmpty())
            user.screenshot().save(shots + QStringLiteral("/panel-walk-%1.png").arg(name));
    };

    const auto openPanel = [&] { openPanelWithHotKey(app); };
    ASSERT_NO_FATAL_FAILURE(openPanel());
    shoot(QStringLiteral("opened"));

    // The folder picker: its list names Recents and the two folders; the last, empty one
    // chosen, the list closes and the panel shrinks to the empty folder.
    const int tall = panelGeometry(user).height();
    ASSERT_TRUE(panelChanges(user, QPoint(30, 60), [&] { clickPanel(user, folderPicker); }));
    shoot(QStringLiteral("picker"));
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                  QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(Session::waitUntil([&] { return panelGeometry(user).height() < tall; }, 15000))
        << logOf(app).toStdString();
    shoot(QStringLiteral("empty-folder"));

    // Paste from Clipboard adds the clipboard to the folder shown.
    ASSERT_TRUE(copyAndWait(QStringLiteral("pasted in the panel")));
    const auto pastedCards = [&](int count) {
        return Session::waitUntil(
            [&] {
                return cardsIn(user, QStringLiteral("AI Prompts"),
                               QStringLiteral("pasted in the panel")) == count;
            },
            15000);
    };
    clickPanel(user, pasteButton);
    EXPECT_TRUE(pastedCards(1)) << logOf(app).toStdString();

    // The same again asks first; Add adds it all the same.
    EXPECT_TRUE(logsAfter(app, QStringLiteral("capture asks first"),
                          [&] { clickPanel(user, pasteButton); }))
        << logOf(app).toStdString();
    shoot(QStringLiteral("duplicate"));
    clickPanel(user, addDuplicate);
    EXPECT_TRUE(pastedCards(2)) << logOf(app).toStdString();

    // A click on the card copies it (auto-paste is off) and closes the panel.
    ASSERT_TRUE(copyAndWait(QStringLiteral("-")));
    shoot(QStringLiteral("cards"));
    clickPanel(user, onlyCardRow);
    EXPECT_TRUE(Session::waitUntil(
        [] { return clipboardPlainText() == QStringLiteral("pasted in the panel"); }, 15000))
        << logOf(app).toStdString();
    EXPECT_TRUE(waitForNoWindowNamed(panelTitle));
}

// The tray panel's way to the main window and its auto-paste notice, each from a first
// opening of the panel with the main window closed.
class PanelButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &user.start();
        const QString window = startHome(user, *app);
        ASSERT_FALSE(window.isEmpty()) << logOf(*app).toStdString();
        ASSERT_TRUE(app->waitForLog("global shortcut registered")) << logOf(*app).toStdString();
        user.typeKeys(window, {"ctrl+w"});
        ASSERT_TRUE(user.waitForWindowHidden());
        ASSERT_NO_FATAL_FAILURE(openPanelWithHotKey(*app));
    }

    Session user;
    Session::Program* app = nullptr;
};

TEST_F(PanelButtons, OpenPinoraBringsTheMainWindowBack)
{
    clickPanel(user, openPinora);
    EXPECT_FALSE(user.waitForWindow().isEmpty()) << logOf(*app).toStdString();
    EXPECT_TRUE(waitForNoWindowNamed(panelTitle));
}

// The notice's button asks for consent in a window of its own, titled with the question
// rather than the switch's state; Return (Allow) turns auto-paste on.
TEST_F(PanelButtons, TurnOnAutoPasteAsksAndAllowTurnsItOn)
{
    const QString consent = QStringLiteral("^Let Pinora paste for you\\?$");
    EXPECT_NE(preference(user, QStringLiteral("menuBar.autoPasteConsent")), QJsonValue(true));
    clickPanel(user, turnOnAutoPaste);
    const QStringList asked = user.waitForWindowsNamed(consent);
    ASSERT_EQ(asked.size(), 1) << logOf(*app).toStdString();
    user.typeKeys(asked.first(), {"Return"});
    EXPECT_TRUE(waitForNoWindowNamed(consent));
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return preference(user, QStringLiteral("menuBar.autoPasteConsent")) == QJsonValue(true);
        },
        15000));
    EXPECT_EQ(preference(user, QStringLiteral("menuBar.autoPaste")), QJsonValue(true));
}

// Each opening of the panel puts the keyboard on the newest card: a card pasted in front
// while it was open does not leave Return on the one that was newest before.
TEST(PanelWalk, ReturnCopiesTheNewestCardAtEachOpening)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
    const auto openPanel = [&] { openPanelWithHotKey(app); };
    const auto escape = [&] {
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(waitForNoWindowNamed(panelTitle));
    };

    // Recents, with the starter cards; the keyboard on the first of them.
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_TRUE(copyAndWait(QStringLiteral("the newest")));
    const int before = liveCards(user);
    clickPanel(user, pasteButton);
    ASSERT_TRUE(Session::waitUntil([&] { return liveCards(user) == before + 1; }, 15000))
        << logOf(app).toStdString();
    ASSERT_NO_FATAL_FAILURE(escape());

    ASSERT_TRUE(copyAndWait(QStringLiteral("-")));
    ASSERT_NO_FATAL_FAILURE(openPanel());
    // Return once the panel has the keyboard.
    ASSERT_TRUE(waitForFocus(windowsNamed(panelTitle).value(0)));
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(Session::waitUntil(
        [] { return clipboardPlainText() == QStringLiteral("the newest"); }, 15000))
        << clipboardPlainText().toStdString();
}

// On a desktop without a tray the hot key opens the panel at the pointer. Switching to a
// folder of another height while it is open keeps it on the side of the pointer it opened
// on, and wholly on the screen: a full folder low on the screen opens above the pointer,
// and the empty one, which would fit below, stays above it.
TEST(PanelWalk, WithoutATrayThePanelKeepsItsSideOfThePointer)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("no system tray")) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
    user.typeKeys(window, {"ctrl+w"});
    ASSERT_TRUE(user.waitForWindowHidden());

    // The panel's first opening may show it lower than it grows to once its cards and
    // notices are laid out, and it opens on the side of the pointer that height fits on.
    // The opening looked at here is a later one, at the full height it keeps while hidden.
    ASSERT_NO_FATAL_FAILURE(openPanelWithHotKey(app));
    settledPanel(user);
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitForNoWindowNamed(panelTitle));

    const QRect screen(0, 0, 1280, 800);
    const QPoint pointer(640, 450);
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                             QString::number(pointer.x()),
                                             QString::number(pointer.y())});
    ASSERT_NO_FATAL_FAILURE(openPanelWithHotKey(app));
    const QRect opened = settledPanel(user);
    EXPECT_NEAR(opened.center().x(), pointer.x(), 1) << "the panel opens at the pointer";
    EXPECT_TRUE(screen.contains(opened));
    // Recents, with the starter cards, has no room below the pointer.
    ASSERT_LT(opened.center().y(), pointer.y())
        << opened.top() << "-" << opened.bottom() << "\n" << logOf(app).toStdString();

    // The empty folder, last in the picker.
    ASSERT_TRUE(panelChanges(user, QPoint(30, 60), [&] { clickPanel(user, folderPicker); }));
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                  QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(Session::waitUntil(
        [&] { return panelGeometry(user).height() < opened.height(); }, 15000))
        << logOf(app).toStdString();
    const QRect empty = settledPanel(user);
    keepShot(user, "panel-side-kept");
    EXPECT_LT(empty.bottom(), pointer.y())
        << "the panel moved to the other side of the pointer: " << empty.top() << "-"
        << empty.bottom();
    EXPECT_NEAR(empty.center().x(), pointer.x(), 1);
    EXPECT_TRUE(screen.contains(empty));
}

// With a tray, a click on its icon opens the panel; a folder chosen in the panel's folder
// picker with the keyboard leaves the keyboard on that folder's cards: Down goes to the
// card below the first and Return copies it.
TEST(PanelWalk, AFolderChosenInThePickerLeavesTheKeyboardOnItsCards)
{
    Session user;
    ASSERT_TRUE(user.startTray());
    auto& app = user.start();
    const PanelFromTheTray opened = openPanelFromTheTray(user, app);
    ASSERT_FALSE(opened.panel.isEmpty()) << logOf(app).toStdString();
    const QRect icon = opened.icon;
    const QStringList panels{opened.panel};
    // Below the tray icon.
    EXPECT_GT(settledPanel(user).top(), icon.bottom());

    // Favorites, second in the picker: the starter cards, the fourth under the first.
    const QString below = storeValue(
        user, QStringLiteral("SELECT content FROM ClipCard JOIN ClipCardBody USING (pk) WHERE "
                             "deletedAt IS NULL AND folderID = (SELECT id FROM Folder WHERE name "
                             "= 'Favorites' AND deletedAt IS NULL) ORDER BY sortKey, id "
                             "LIMIT 1 OFFSET 3;"));
    ASSERT_FALSE(below.isEmpty());
    ASSERT_TRUE(copyAndWait(QStringLiteral("-")));
    // Where the picker's list opens over the auto-paste notice, the same in every folder.
    const QPoint underList(30, 60);
    const QImage beforeList = placeAt(user, panels.first(), underList);
    ASSERT_TRUE(panelChanges(user, underList, [&] { clickPanel(user, folderPicker); }));
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"),
                                             QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(readsAt(user, panels.first(), QRect(QPoint(10, 8), QSize(200, 28)),
                        QStringLiteral("Favorites")));
    ASSERT_TRUE(Session::waitUntil(
        [&] { return placeAt(user, panels.first(), underList) == beforeList; }, 15000))
        << "the picker's list stays open";
    keepShot(user, "panel-folder-chosen");
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return clipboardPlainText() == QTextDocumentFragment::fromHtml(below).toPlainText();
        },
        15000))
        << "clipboard: " << clipboardPlainText().toStdString() << "\n"
        << logOf(app).toStdString();
    EXPECT_TRUE(waitForNoWindowNamed(panelTitle));
}

// The panel's own folder keys, pressed while it is open: Ctrl+Alt with a folder's place in
// the picker shows that folder, and the next-folder key past the last folder comes round to
// Recents.
TEST(PanelWalk, ThePanelsFolderKeysShowTheirFolders)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
    user.typeKeys(window, {"ctrl+w"});
    ASSERT_TRUE(user.waitForWindowHidden());
    ASSERT_NO_FATAL_FAILURE(openPanelWithHotKey(app));
    const QString panel = windowsNamed(panelTitle).value(0);
    ASSERT_TRUE(waitForFocus(panel));
    const QRect title(QPoint(10, 8), QSize(200, 28));
    ASSERT_TRUE(readsAt(user, panel, title, QStringLiteral("Recents")));

    const struct {
        const char* key;
        const char* shows;
    } steps[] = {{"ctrl+alt+2", "Favorites"},
                 {"ctrl+alt+3", "Prompts"},
                 {"ctrl+shift+braceright", "Recents"},
                 {"ctrl+shift+braceleft", "Prompts"}};
    for (const auto& step : steps) {
        Session::run(QStringLiteral("xdotool"),
                     {QStringLiteral("key"), QString::fromLatin1(step.key)});
        EXPECT_TRUE(readsAt(user, panel, title, QString::fromLatin1(step.shows))) << step.key;
    }
    EXPECT_EQ(windowsNamed(panelTitle), QStringList{panel}) << "the panel stays open";
}

// A right click on the tray icon while the panel is open closes the panel and opens the
// status menu at the icon; its Open Pinora brings the main window back.
TEST(PanelWalk, ARightClickOnTheTrayWhileThePanelIsOpenShowsTheStatusMenu)
{
    Session user;
    ASSERT_TRUE(user.startTray());
    auto& app = user.start();
    const PanelFromTheTray opened = openPanelFromTheTray(user, app);
    ASSERT_FALSE(opened.panel.isEmpty()) << logOf(app).toStdString();
    const QRect icon = opened.icon;

    // The menu opens below the icon, over what the screen showed there.
    const QRect underMenu(icon.bottomLeft() + QPoint(-60, 12), QSize(40, 16));
    const QImage before = user.screenshot().copy(underMenu);
    clickTrayIcon(icon, "3");
    EXPECT_TRUE(waitForNoWindowNamed(panelTitle)) << logOf(app).toStdString();
    ASSERT_TRUE(Session::waitUntil(
        [&] { return user.screenshot().copy(underMenu) != before; }, 15000))
        << "no status menu\n" << logOf(app).toStdString();
    // Open Pinora, below Open Tray Panel, the first entry that can be chosen.
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"),
                                             QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_FALSE(user.waitForWindow().isEmpty()) << logOf(app).toStdString();
    EXPECT_TRUE(windowsNamed(panelTitle).isEmpty());
}

// The user on a desktop with a tray: the window shows Recents; new copies come in from
// other programs, a card is clicked in the window and the hot key is pressed a moment
// after, many times over. At every opening the panel's first nine places each show the card
// that stands there in Recents once the panel is still: no card lies over another or in
// another's place. The cards are colours, told apart on the screen by their swatches.
TEST(PanelWalk, EveryOpeningAfterACopyInTheWindowShowsTheCardsInTheirPlaces)
{
    Session user;
    ASSERT_TRUE(user.startTray());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("panel ready")) << logOf(app).toStdString();
    ASSERT_FALSE(user.waitForTrayIcon().isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("home shows the recents")) << logOf(app).toStdString();

    const int rounds = 8;
    const int perRound = 2;
    QList<QColor> colours;
    for (int i = 0; i < 9 + rounds * perRound; ++i)
        colours.append(QColor::fromHsv(i * 360 / (9 + rounds * perRound), 200, 230));
    // Recents as the window and the panel show it, newest first: what is pasted comes in
    // front, and so does a card copied.
    QList<QColor> recents;
    int pasted = 0;
    const auto paste = [&] {
        const QColor colour = colours.at(pasted);
        ASSERT_TRUE(copyAndWait(colour.name(QColor::HexRgb).toUpper()));
        user.typeKeys(window, {"ctrl+v"});
        ++pasted;
        ASSERT_TRUE(Session::waitUntil(
            [&] { return app.count("clipboard captured: 1 added") == pasted; }, 15000))
            << logOf(app).toStdString();
        recents.prepend(colour);
    };
    for (int i = 0; i < 9; ++i)
        ASSERT_NO_FATAL_FAILURE(paste());

    // The panel's place of the card at `index`, as cell height, the columns' width and where
    // the grid begins below the auto-paste notice give it; a point of the card's swatch left
    // of its label.
    const auto swatchPoint = [](int index) {
        return QPoint(10 + (index % 3) * 154 + 24, 165 + (index / 3) * 134 + 66);
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12;
    };
    const QRect cardArea(QPoint(10, 160), QSize(460, 400));
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < perRound; ++i)
            ASSERT_NO_FATAL_FAILURE(paste());
        // The window's cards at rest, so that the click finds the card it aims at.
        ASSERT_TRUE(settlesAt(user, window, QRect(QPoint(16, 110), QSize(860, 520))));
        const int clicked = (round * 5 + 2) % 9;
        const QPoint card = cardPoint(user, window, clicked);
        const int pressed = app.count("hot key pressed");
        // The click, and the hot key a moment after it, in one go.
        Session::run(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                      QString::number(card.x()), QString::number(card.y()),
                      QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("sleep"),
                      QStringLiteral("0.06"), QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
        ASSERT_TRUE(logsAgain(app, QStringLiteral("hot key pressed"), pressed))
            << logOf(app).toStdString();
        recents.move(clicked, 0);
        ASSERT_TRUE(Session::waitUntil([&] { return !windowsNamed(panelTitle).isEmpty(); }, 15000))
            << "the panel did not open\n"
            << logOf(app).toStdString();
        const QRect panel = settledPanel(user);
        // Still: cards moved after it showed slide into place first.
        QImage last;
        int same = 0;
        ASSERT_TRUE(Session::waitUntil(
            [&] {
                const QImage now = user.screenshot().copy(cardArea.translated(panel.topLeft()));
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            15000));
        const QImage shot = user.screenshot().copy(panel);
        if (!shots.isEmpty())
            shot.save(shots + QStringLiteral("/panel-places-%1.png").arg(round));
        QStringList misplaced;
        for (int index = 0; index < 9; ++index) {
            const QColor seen = shot.pixelColor(swatchPoint(index));
            if (!near(seen, recents.at(index)))
                misplaced << QStringLiteral("place %1 shows %2, not %3")
                                 .arg(index)
                                 .arg(seen.name(), recents.at(index).name());
        }
        EXPECT_TRUE(misplaced.isEmpty())
            << "opening " << round << ": " << misplaced.join(QStringLiteral("; ")).toStdString();
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(waitForNoWindowNamed(panelTitle));
        ASSERT_TRUE(waitForFocus(window));
    }
}

// Not a check: the keyboard's place among the cards and the search results of the window
// and among the panel's cards, in light and dark, for a person to look at. Run with
// --gtest_also_run_disabled_tests and PINORA_E2E_SHOTS=<directory>.
TEST(FocusPictures, DISABLED_Screenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    for (bool dark : {false, true}) {
        Session user;
        user.serveAppearance(dark);
        auto& app = user.start();
        const QString window = startHome(user, app);
        ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
        ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const auto keep = [&](const QString& name) {
            // The focus ring's own animation ends before the picture.
            Session::waitUntil([] { return false; }, 600);
            user.screenshot().save(dir + QStringLiteral("/focus-%1-%2.png").arg(name, look));
        };

        user.typeKeys(window, {"shift+Tab", "Right"});
        keep(QStringLiteral("window-card"));
        user.typeKeys(window, {"ctrl+f", "c", "o", "p", "y"});
        ASSERT_TRUE(app.waitForLog("search shows 2 cards")) << logOf(app).toStdString();
        user.typeKeys(window, {"Down"});
        keep(QStringLiteral("window-result"));
        user.typeKeys(window, {"Right"});
        keep(QStringLiteral("window-second-result"));
        user.typeKeys(window, {"Escape", "Escape"});

        Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
        ASSERT_EQ(user.waitForWindowsNamed(panelTitle).size(), 1) << logOf(app).toStdString();
        keep(QStringLiteral("panel-opened"));
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Right")});
        keep(QStringLiteral("panel-card"));
    }
}

// Not a check: the settings window, the window's and the panel's colour cards and the
// panel's folder picker, in light and dark on a desktop with no icon theme, for a person
// to look at. Run with --gtest_also_run_disabled_tests and PINORA_E2E_SHOTS=<directory>.
TEST(ProgramPictures, DISABLED_Screenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    for (bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const auto keep = [&](Session& user, const QString& name) {
            Session::waitUntil([] { return false; }, 900);
            user.screenshot().save(dir + QStringLiteral("/program-%1-%2.png").arg(name, look));
        };
        Session user;
        // No icon theme: the system's icon directories are out of reach.
        user.environment().insert(QStringLiteral("XDG_DATA_DIRS"), user.home() + "/none");
        user.serveAppearance(dark);
        auto& app = user.start();
        const QString window = startInEmptyFolder(user, app);
        ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
        ASSERT_TRUE(app.waitForLog("global shortcut registered")) << logOf(app).toStdString();
        int added = 0;
        for (const QString& colour : {QStringLiteral("#2A9D8F"), QStringLiteral("#abc"),
                                      QStringLiteral("rgba(231, 111, 81, 0.5)"),
                                      QStringLiteral("a note beside the colours")}) {
            ASSERT_TRUE(copyAndWait(colour));
            user.typeKeys(window, {"ctrl+v"});
            ++added;
            ASSERT_TRUE(Session::waitUntil(
                [&] { return app.count("clipboard captured: 1 added") == added; }, 15000))
                << logOf(app).toStdString();
        }
        keep(user, QStringLiteral("grid-colours"));
        // The smallest the window manager lets the window be.
        const QSize before = user.windowSize(window);
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window,
                                                 QStringLiteral("100"), QStringLiteral("100")});
        Session::waitUntil([&] { return user.windowSize(window) != before; }, 5000);
        keep(user, QStringLiteral("grid-smallest"));

        user.typeKeys(window, {"ctrl+comma"});
        ASSERT_EQ(user.waitForWindowsNamed(QStringLiteral("^Settings$")).size(), 1);
        keep(user, QStringLiteral("settings"));
        const QString settings = windowsNamed(QStringLiteral("^Settings$")).value(0);
        user.typeKeys(settings, {"ctrl+w"});
        ASSERT_TRUE(waitForNoWindowNamed(QStringLiteral("^Settings$")));

        user.typeKeys(window, {"ctrl+w"});
        ASSERT_TRUE(user.waitForWindowHidden());
        ASSERT_NO_FATAL_FAILURE(openPanelWithHotKey(app));
        settledPanel(user);
        keep(user, QStringLiteral("panel-colours"));
        ASSERT_TRUE(panelChanges(user, QPoint(30, 60), [&] { clickPanel(user, folderPicker); }));
        keep(user, QStringLiteral("panel-picker"));
    }
}
