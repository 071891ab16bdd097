#include "MenuBarPanel.h"

#include "AppActions.h"
#include "AutoPaste.h"
#include "CardListModel.h"
#include "CardThumbnailProvider.h"
#include "MainMenuCommands.h"
#include "MemoryKeyboard.h"
#include "MenuBarController.h"
#include "MemoryAppearanceSource.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "MenuBarDropHold.h"
#include "QmlHarness.h"
#include "ShortcutStore.h"
#include "SmartFolderVisibility.h"
#include "TestImages.h"
#include "UniformType.h"
#include "Theme.h"
#include "support/MemoryStore.h"

#include "../../../card-actions/tests/MemoryLibrary.h"
#include "../../../card-actions/tests/ScriptedAssets.h"
#include "GridCells.h"
#include "../../../cards/views/tests/support/VisualTree.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The panel's view over an in-memory library, in the states the user meets. With
// PINORA_SHOT_DIR set, each state is also written there in light and dark.
class PanelViews : public ::testing::Test, public MemoryLibrary {
protected:
    std::unique_ptr<MenuBarPanel> makePanel(CardAssets* images = nullptr)
    {
        auto made = std::make_unique<MenuBarPanel>(MenuBarPanel::Services{context.get(),
                                                                          images ? images : &assets,
                                                                          &board,
                                                                          &shortcuts,
                                                                          &autoPaste,
                                                                          nullptr,
                                                                          &group,
                                                                          &standard,
                                                                          {}},
                                                   gate, hold, mailbox, MenuBarPanel::Callbacks{});
        made->appeared();
        return made;
    }

    // The panel's view over `panel`, 480 wide; null (with the errors in warnings) when it
    // does not load. Given a window, the view is shown in it.
    std::unique_ptr<QObject> makeView(MenuBarPanel& panel, QQuickWindow* window = nullptr)
    {
        QQmlComponent component(&harness.engine());
        component.setData("import Pinora.MenuBar\nMenuBarPanelView { width: 480; focus: true }",
                          QUrl(QStringLiteral("qrc:/harness/PanelView.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("panel"), QVariant::fromValue(&panel)}}));
        EXPECT_TRUE(view) << qPrintable(component.errorString());
        if (view && window) {
            window->resize(480, 600);
            qobject_cast<QQuickItem*>(view.get())->setParentItem(window->contentItem());
            window->show();
        }
        return view;
    }

    // With PINORA_SHOT_DIR set, `window` as shown, written there in light and dark.
    void shoot(QQuickWindow& window, const QString& name)
    {
        const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR");
        if (dir.isEmpty())
            return;
        auto* theme = harness.engine().singletonInstance<Theme*>(
            qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        theme->setSource(&appearance);
        for (const bool dark : {false, true}) {
            appearance.set({dark, false, 1.0});
            QTest::qWait(100);
            window.grabWindow().save(
                QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
        }
    }

    // The folder picker's menu of `view`, opened; null when it does not open.
    static QObject* openFolderMenu(QObject& view)
    {
        auto* menu = view.findChild<QObject*>(QStringLiteral("menubar.folderMenu"));
        if (!menu)
            return nullptr;
        menu->setProperty("visible", true);
        return QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }) ? menu
                                                                                     : nullptr;
    }

    // Loads the view, checks it loads cleanly and has a size, and writes the shots.
    void look(MenuBarPanel& panel, const QString& name)
    {
        std::unique_ptr<QObject> view = makeView(panel);
        ASSERT_TRUE(view);
        auto* item = qobject_cast<QQuickItem*>(view.get());
        ASSERT_TRUE(item);
        // The first pass lays the notices out; the height is read after it.
        harness.render(item, QSize(480, 400));
        EXPECT_GT(item->implicitHeight(), 100);
        auto* theme = harness.engine().singletonInstance<Theme*>(
            qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        theme->setSource(&appearance);
        const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR");
        for (const bool dark : {false, true}) {
            appearance.set({dark, false, 1.0});
            const QImage image = harness.render(item, QSize(480, int(item->implicitHeight())),
                                                theme->windowBackground());
            EXPECT_FALSE(image.isNull());
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
        }
        EXPECT_EQ(harness.warnings(), QStringList());
    }

    QmlHarness harness;
    MemoryAppearanceSource appearance;
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    MemoryDefaultsSuite group;
    MemoryDefaultsSuite standard;
    ShortcutStore shortcuts{&standard, nullptr};
    MemoryAutoPaste desktop;
    // What the consent prompt does when auto-paste asks for it.
    std::function<void()> consentPrompt;
    AutoPaste autoPaste{desktop, standard,
                        AutoPaste::Prompts{[this] {
                                               if (consentPrompt)
                                                   consentPrompt();
                                           },
                                           {}}};
    MenuBarCopyGate gate{[this] { return board.changeCount(); }};
    MenuBarDropHold hold;
    MenuBarPanelActions mailbox;
};

TEST_F(PanelViews, WithCards)
{
    desktop.consent = true;
    autoPaste.setEnabled(true);
    addCard("A quick note to paste later", ClipType::text, inbox, "Note");
    addCard("https://pinora.app", ClipType::link, inbox, "Pinora on the web");
    addCard("#2ACCFF", ClipType::color, inbox, "Pinora blue");
    addCard("Tom & Jerry <b>not markup</b>", ClipType::text, inbox, QString());
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());
    look(*panel, "panel-cards");
}

TEST_F(PanelViews, EmptyWithoutAnyFolder)
{
    context->remove(inbox);
    ASSERT_TRUE(context->save().ok());
    group.setString(SmartFolderVisibility::storageKey, "recents,images");
    desktop.consent = true;
    autoPaste.setEnabled(true);
    auto panel = makePanel();
    EXPECT_FALSE(panel->hasScope());
    look(*panel, "panel-empty");
}

TEST_F(PanelViews, WithTheAutoPasteNoticeAndAToast)
{
    addCard("Copied only, not pasted", ClipType::text);
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());
    EXPECT_EQ(panel->notice(), "disabled");
    panel->showStatus(QStringLiteral("Something else was copied meanwhile"),
                      std::chrono::seconds(30));
    look(*panel, "panel-notice");
}

// Every item of an open menu, as the menu lays them out.
QList<QQuickItem*> menuItems(QObject* menu)
{
    QList<QQuickItem*> items;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item)
            items.append(item);
    }
    return items;
}

// The texts of the folder picker's rows in the order the open `menu` lays them out, its
// divider left out; and the rows the panel lists, in their order.
QStringList folderRowTexts(QObject* menu)
{
    QStringList texts;
    for (QQuickItem* row : menuItems(menu)) {
        if (row->objectName() != QLatin1String("menubar.folderMenu.divider"))
            texts.append(row->property("text").toString());
    }
    return texts;
}

QStringList listedFolderRows(const MenuBarPanel& panel)
{
    QStringList texts;
    for (const QVariant& row : panel.folderMenu())
        texts.append(row.toMap().value(QStringLiteral("menuText")).toString());
    return texts;
}

// The open `menu` lays every one of `names` out as written, none as markup, and cuts a long
// one short rather than growing as wide as it.
void expectShownAsWritten(QObject* menu, const QStringList& names)
{
    QStringList literal;
    for (QQuickItem* item : menuItems(menu)) {
        const auto layouts = QmlHarness::textLayouts(item);
        EXPECT_TRUE(layouts.markup.isEmpty()) << qPrintable(layouts.markup.join('|'));
        literal += layouts.literal;
    }
    for (const QString& name : names)
        EXPECT_TRUE(literal.contains(name)) << qPrintable(name);
    EXPECT_LE(menu->property("width").toReal(), 600);
}

// Folder names come from the user and from other devices: the panel's folder picker lays
// each out as written, whatever it holds.
TEST_F(PanelViews, TheFolderPickerShowsEveryNameAsWritten)
{
    const QStringList names = QmlHarness::hostileNames();
    for (const QString& name : names)
        addFolder(name);
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());

    QQuickWindow window;
    std::unique_ptr<QObject> view = makeView(*panel, &window);
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QObject* menu = openFolderMenu(*view);
    ASSERT_TRUE(menu);

    expectShownAsWritten(menu, names);
    EXPECT_EQ(harness.warnings(), QStringList());
}

// A paste shortcut the user set to Ctrl+V itself must leave Ctrl+V working in the panel:
// two shortcuts on one key are ambiguous and neither fires.
TEST_F(PanelViews, CtrlVPastesAlsoWhenItIsThePasteShortcut)
{
    // The store refuses the key today; an override stored before (or by hand) still loads.
    const QJsonObject stored{{QStringLiteral("pasteClipboard"),
                              ShortcutCombo{"v", 55, ShortcutModifier::command}.toJson()}};
    standard.setData(ShortcutStore::storageKey, QJsonDocument(stored).toJson());
    ShortcutStore overridden{&standard, nullptr};
    auto panel = std::make_unique<MenuBarPanel>(
        MenuBarPanel::Services{context.get(), &assets, &board, &overridden, &autoPaste, nullptr,
                               &group, &standard, {}},
        gate, hold, mailbox, MenuBarPanel::Callbacks{});
    panel->appeared();
    panel->selectFolder(inbox->id().toString());
    ASSERT_EQ(panel->pasteSequence(), QStringLiteral("Ctrl+V"));
    PasteboardItem copied;
    copied.setData(TypeId::utf8PlainText, "pasted by key");
    board.setExternalItems({copied});

    QQuickWindow window;
    std::unique_ptr<QObject> view = makeView(*panel, &window);
    ASSERT_TRUE(view);
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardsIn(inbox).size() == 1; }));
    EXPECT_EQ(cardsIn(inbox).first()->content(), QStringLiteral("pasted by key"));
    EXPECT_EQ(harness.warnings(), QStringList());
}

// The colour labels the panel shows under `in`, in the order of its item tree.
QList<QQuickItem*> visibleSwatchLabels(QQuickItem* in)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : in->childItems()) {
        if (child->objectName() == QLatin1String("swatchLabel") && child->isVisible())
            found.append(child);
        found += visibleSwatchLabels(child);
    }
    return found;
}

// A colour's label follows the same contrast rule as in the main window's grid: a grey of
// 118 takes a black label on the light paper.
TEST_F(PanelViews, ASwatchLabelTakesTheGridsContrastRule)
{
    addCard("#767676", ClipType::color, inbox, "Grey");
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());
    std::unique_ptr<QObject> view = makeView(*panel);
    ASSERT_TRUE(view);
    auto* item = qobject_cast<QQuickItem*>(view.get());
    harness.render(item, QSize(480, 400));
    QQuickItem* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QQuickItem*> labels = visibleSwatchLabels(item);
        label = labels.isEmpty() ? nullptr : labels.first();
        return label != nullptr;
    }));
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(MenuBarPanel::swatchLabelIsWhite(QColor(118, 118, 118), false));
}

// A colour reads in the panel as in the grid: its code as "#AABBCC", and a fully
// transparent colour is a swatch too, labelled for the card paper behind it.
TEST_F(PanelViews, ASwatchShowsTheGridsCodeAndATransparentColourToo)
{
    addCard("#abc", ClipType::color, inbox, QString());
    addCard("#00000000", ClipType::color, inbox, QString());
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());
    std::unique_ptr<QObject> view = makeView(*panel);
    ASSERT_TRUE(view);
    auto* item = qobject_cast<QQuickItem*>(view.get());
    harness.render(item, QSize(480, 400));
    QStringList shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown.clear();
        for (QQuickItem* label : visibleSwatchLabels(item))
            shown.append(label->property("text").toString());
        return shown.size() == 2;
    })) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains(QStringLiteral("#AABBCC"))) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains(QStringLiteral("#00000000"))) << qPrintable(shown.join('|'));
    EXPECT_EQ(harness.warnings(), QStringList());
    look(*panel, "panel-colours");
}

// The folder picker's rows lead with their scope's symbol, and a divider parts the smart
// folders from the folders when there are both.
TEST_F(PanelViews, TheFolderPickerPartsSmartFoldersFromFoldersAndShowsTheirSymbols)
{
    addFolder("Work");
    struct Case {
        const char* hidden;
        QStringList rows;
    };
    const QList<Case> cases{
        {"", {"clock", "photo.stack", "divider", "folder.fill", "folder.fill"}},
        {"recents,images", {"folder.fill", "folder.fill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        group.setString(SmartFolderVisibility::storageKey, QString::fromLatin1(c.hidden));
        auto panel = makePanel();
        QQuickWindow window;
        std::unique_ptr<QObject> view = makeView(*panel, &window);
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject* menu = openFolderMenu(*view);
        ASSERT_TRUE(menu);
        QStringList rows;
        for (QQuickItem* row : menuItems(menu)) {
            if (!row->isVisible() || row->height() <= 0)
                continue;
            if (row->objectName() == QLatin1String("menubar.folderMenu.divider")) {
                rows.append(QStringLiteral("divider"));
                continue;
            }
            QQuickItem* symbol = findItem(row, QStringLiteral("menuItemSymbol"));
            ASSERT_TRUE(symbol) << qPrintable(row->property("text").toString());
            EXPECT_TRUE(symbol->isVisible());
            EXPECT_TRUE(symbol->property("known").toBool());
            rows.append(symbol->property("name").toString());
        }
        EXPECT_EQ(rows, c.rows);
        shoot(window, QStringLiteral("panel-folderPicker-%1").arg(rows.size()));
        menu->setProperty("visible", false);
        EXPECT_EQ(harness.warnings(), QStringList());
    }
}

// The main window's menu bar over a shortcut store, in a window coloured like the main one.
// With PINORA_SHOT_DIR set, each open menu is written there in light and dark.
// A card pulled from another device may have no picture here yet: the panel shows the one
// the card contents bring, as the grid does.
TEST_F(PanelViews, APictureWithoutItsFileHereComesThroughTheCardContents)
{
    struct RemoteAssets : ScriptedAssets {
        using ScriptedAssets::ScriptedAssets;
        QCoro::Task<std::optional<QByteArray>> remoteThumbnail(std::shared_ptr<ClipCard>) override
        {
            ++asked;
            co_return pngBytes();
        }
        int asked = 0;
    };
    RemoteAssets remote{ImageStore(makeTempDir())};
    auto card = addCard(QString(), ClipType::image, inbox, QString());
    card->setBlobID(QStringLiteral("blob-1"));
    ASSERT_TRUE(context->save().ok());
    CardThumbnailProvider::installIn(&harness.engine(), remote.store(), [&](QUuid id) {
        return CardThumbnailProvider::fetchRemote(*context, remote, id);
    });
    auto panel = makePanel(&remote);
    panel->selectFolder(inbox->id().toString());

    std::unique_ptr<QObject> view = makeView(*panel);
    ASSERT_TRUE(view);
    auto* item = qobject_cast<QQuickItem*>(view.get());
    harness.render(item, QSize(480, 400));
    // Delegates are the grid's items, not its QObject children.
    const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* in) -> QQuickItem* {
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == QLatin1String("card.thumbnail"))
                return child;
            if (QQuickItem* found = find(child))
                return found;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* thumbnail = find(item);
        return thumbnail && thumbnail->property("status").toInt() == 1; // Image.Ready
    }));
    EXPECT_GE(remote.asked, 1);
    EXPECT_EQ(harness.warnings(), QStringList());
    look(*panel, "panel-picture");
}

namespace {

bool ringOn(QQuickItem* view, int card)
{
    QQuickItem* cell = findItem(view, QStringLiteral("menubar.card.%1").arg(card));
    QQuickItem* ring = cell ? findItem(cell, QStringLiteral("menubar.card.focusRing")) : nullptr;
    return ring && ring->isVisible();
}

} // namespace

// The panel opens with the keyboard on its cards: the arrow keys move the ring over the
// three columns and Enter copies the card it is on, as a click does.
TEST_F(PanelViews, TheKeyboardMovesOverTheCardsAndEnterCopies)
{
    const QStringList texts{"first", "second", "third", "fourth", "fifth"};
    for (const QString& text : texts)
        addCard(text, ClipType::text, inbox, QString());
    auto panel = makePanel();
    panel->selectFolder(inbox->id().toString());
    // The controller opens a session when it shows the panel; copies of a closed one drop.
    gate.beginSession();
    QQmlComponent component(&harness.engine());
    component.setData("import Pinora.MenuBar\nMenuBarPanelView { width: 480; focus: true }",
                      QUrl(QStringLiteral("qrc:/harness/PanelView.qml")));
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("panel"), QVariant::fromValue(panel.get())}}));
    ASSERT_TRUE(view) << qPrintable(component.errorString());
    auto* item = qobject_cast<QQuickItem*>(view.get());
    QQuickWindow window;
    window.resize(480, 520);
    item->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ringOn(item, 0); }, 5000))
        << "the first card holds the keyboard";

    const struct {
        Qt::Key key;
        int card;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Left, 3}, {Qt::Key_Up, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(&window, step.key);
        EXPECT_TRUE(ringOn(item, step.card)) << step.card;
    }
    QTest::keyClick(&window, Qt::Key_Right);
    const QString chosen = findItem(item, QStringLiteral("menubar.card.1"))
                               ->property("cardID").toString();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->copiedIDText() == chosen; }, 5000));
    EXPECT_TRUE(board.plainText().has_value());
    const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR");
    auto* theme = harness.engine().singletonInstance<Theme*>(
        qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    theme->setSource(&appearance);
    QTest::keyClick(&window, Qt::Key_Left);
    for (const bool dark : {false, true}) {
        appearance.set({dark, false, 1.0});
        window.setColor(theme->windowBackground());
        const QImage image = window.grabWindow();
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(dark ? "panel-keyboard-dark.png" : "panel-keyboard-light.png"));
    }
    theme->setSource(nullptr);
    item->setParentItem(nullptr);
    EXPECT_EQ(harness.warnings(), QStringList());
}

// Choosing a folder in the panel's folder switcher shows that folder and closes the list,
// as any menu does once an entry is chosen.
TEST_F(PanelViews, TheFolderSwitcherClosesOnceAFolderIsChosen)
{
    addFolder("Later");
    auto panel = makePanel();
    QQmlComponent component(&harness.engine());
    component.setData("import Pinora.MenuBar\nMenuBarPanelView { width: 480; height: 400 }",
                      QUrl(QStringLiteral("qrc:/harness/PanelView.qml")));
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("panel"), QVariant::fromValue(panel.get())}}));
    ASSERT_TRUE(view) << qPrintable(component.errorString());
    QQuickWindow window;
    window.resize(480, 400);
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* picker = view->findChild<QQuickItem*>("menubar.folderPicker");
    auto* menu = view->findChild<QObject*>("menubar.folderMenu");
    ASSERT_TRUE(picker && menu);
    const QString before = panel->title();
    QMetaObject::invokeMethod(picker, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
    const int count = menu->property("count").toInt();
    QQuickItem* other = nullptr;
    for (int i = 0; i < count && !other; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && !entry->property("checked").toBool() &&
            entry->property("text").toString() == QStringLiteral("Later"))
            other = entry;
    }
    ASSERT_TRUE(other) << count;
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->width() > 0; }));
    const QPointF centre = other->mapToScene(QPointF(other->width() / 2, other->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->title() == QStringLiteral("Later"); }))
        << before.toStdString() << " -> " << panel->title().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }))
        << "the list closes once a folder is chosen";
    EXPECT_EQ(harness.warnings(), QStringList());
}

// The folder picker's list follows the folders as they come, one or several at once, before
// it ever opened, while open and once closed: its rows are put into the menu one by one and
// stay in the library's order, and the menu's view warns of nothing.
TEST_F(PanelViews, TheFolderPickerFollowsTheFoldersAsTheyChange)
{
    // Smart folders only at first, as before the starter folders are made.
    context->remove(inbox);
    ASSERT_TRUE(context->save().ok());
    auto panel = makePanel();
    QQuickWindow window;
    std::unique_ptr<QObject> view = makeView(*panel, &window);
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* picker = view->findChild<QQuickItem*>("menubar.folderPicker");
    auto* menu = view->findChild<QObject*>("menubar.folderMenu");
    ASSERT_TRUE(picker && menu);
    const auto shownRows = [&] { return folderRowTexts(menu); };
    const auto listed = [&] { return listedFolderRows(*panel); };
    // Never opened yet, open, and closed again.
    for (const QString round : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        if (round == QStringLiteral("2")) {
            QMetaObject::invokeMethod(picker, "clicked");
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        } else if (round == QStringLiteral("3")) {
            QMetaObject::invokeMethod(menu, "close");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
        }
        // Folders come one by one and several at once, as a sync brings them.
        for (const int together : {1, 2, 3}) {
            QString last;
            for (int i = 0; i < together; ++i) {
                last = QStringLiteral("Folder %1.%2.%3").arg(round).arg(together).arg(i);
                addFolder(last);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return listed().contains(last); }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownRows() == listed(); }))
                << shownRows().join(',').toStdString() << " / " << listed().join(',').toStdString();
        }
    }
    // And they change places, as a reorder in the folder manager or a sync leaves them.
    const QString firstBefore = listed().at(1);
    const auto folders = Folder::live(*context);
    for (int i = 0; i < folders.size(); ++i)
        folders.at(i)->setSortOrder(folders.size() - i);
    ASSERT_TRUE(context->save().ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().at(1) != firstBefore; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownRows() == listed(); }))
        << shownRows().join(',').toStdString() << " / " << listed().join(',').toStdString();
    EXPECT_EQ(harness.warnings(), QStringList());
}

// The controller installed over the library in memory, its hot key on a keyboard in memory.
// A focus loss is told to it as the panel's window tells it.
class PanelToggle : public PanelViews {
protected:
    void SetUp() override
    {
        keyboard.setLayouts({MemoryKeyboard::usLayout()});
        ASSERT_NO_FATAL_FAILURE(install());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelReady(); }));
        ASSERT_TRUE(controller->panelWindow());
    }

    // A controller of its own, its panel still being made when this returns.
    void install()
    {
        controller.reset();
        MenuBarController::Services services;
        services.panel = {context.get(), &assets, &board, &shortcuts, &autoPaste, nullptr,
                          &group,        &standard, {}};
        services.keyboard = &keyboard;
        services.desktop = &desktop;
        controller = std::make_unique<MenuBarController>(services);
        controller->install();
        ASSERT_TRUE(controller->registerHotKey(
            {QStringLiteral("v"), 55, ShortcutModifier::command | ShortcutModifier::option}));
    }

    void pressHotKey() { keyboard.press(*keyboard.registered()); }
    // Another program's window has the focus now, as a click there or Alt+Tab leaves it.
    void focusAnotherProgram() { desktop.active = {0x4200007, QCoreApplication::applicationPid() + 1}; }
    bool shown() const { return controller->isPanelShown(); }

    MemoryKeyboard keyboard;
    std::unique_ptr<MenuBarController> controller;
};

// The user pressing the hot key again just after the panel closed (another program took
// the focus) gets the panel, however quick the press.
TEST_F(PanelToggle, TheHotKeyOpensThePanelRightAfterItClosedOnLosingTheFocus)
{
    pressHotKey();
    ASSERT_TRUE(shown());
    focusAnotherProgram();
    controller->panelFocusLost();
    ASSERT_FALSE(shown());
    pressHotKey();
    EXPECT_TRUE(shown());
    pressHotKey();
    EXPECT_FALSE(shown());
}

// The panel is made a slice at a time; folders that are already there when it is made come
// into its picker in the order of their shortcuts all the same, as those that come later do.
// The keyboard walks them in that order and Return shows the folder it rests on.
TEST_F(PanelToggle, ThePickerOfAPanelMadeOverSeveralFoldersListsThemInOrder)
{
    addFolder("Second");
    addFolder("Third");
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelReady(); }));
    QQuickWindow* panelWindow = controller->panelWindow();
    MenuBarPanel* panel = controller->panel();
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    auto* picker = panelWindow->findChild<QQuickItem*>("menubar.folderPicker");
    auto* menu = panelWindow->findChild<QObject*>("menubar.folderMenu");
    ASSERT_TRUE(picker && menu);
    QMetaObject::invokeMethod(picker, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));

    const QStringList listed = listedFolderRows(*panel);
    ASSERT_GE(listed.size(), 4);
    EXPECT_EQ(folderRowTexts(menu), listed);

    for (qsizetype i = 0; i < listed.size(); ++i)
        QTest::keyClick(panelWindow, Qt::Key_Down);
    QTest::keyClick(panelWindow, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->title() == listed.last(); }))
        << panel->title().toStdString();
}

// A folder chosen in the picker leaves the keyboard on its cards: Down moves to the card
// below the first and Return copies that one; at the panel's first opening and at a later
// one.
TEST_F(PanelToggle, AFolderChosenInThePickerLeavesTheKeyboardOnItsCards)
{
    std::shared_ptr<Folder> second = addFolder("Second");
    for (const char* text : {"one", "two", "three", "four", "five"})
        addCard(QString::fromLatin1(text), ClipType::text, second, QString());
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelReady(); }));
    QQuickWindow* panelWindow = controller->panelWindow();
    MenuBarPanel* panel = controller->panel();
    auto* picker = panelWindow->findChild<QQuickItem*>("menubar.folderPicker");
    auto* menu = panelWindow->findChild<QObject*>("menubar.folderMenu");
    ASSERT_TRUE(picker && menu);
    const QStringList listed = listedFolderRows(*panel);
    const qsizetype row = listed.indexOf(QStringLiteral("Second"));
    ASSERT_GE(row, 0) << listed.join(',').toStdString();

    for (const int opening : {1, 2}) {
        SCOPED_TRACE(opening);
        pressHotKey();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
        // Somewhere else first, so that the choice is seen to show the folder.
        panel->selectFolder(inbox->id().toString());
        QMetaObject::invokeMethod(picker, "clicked");
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        for (qsizetype i = 0; i <= row; ++i)
            QTest::keyClick(panelWindow, Qt::Key_Down);
        QTest::keyClick(panelWindow, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->title() == QStringLiteral("Second"); }))
            << panel->title().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));

        QQuickItem* view = panelWindow->contentItem();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ringOn(view, 0); }))
            << "the first card of the folder holds the keyboard";
        QTest::keyClick(panelWindow, Qt::Key_Down);
        EXPECT_TRUE(ringOn(view, 3));
        QQuickItem* below = findItem(view, QStringLiteral("menubar.card.3"));
        ASSERT_TRUE(below);
        const QString chosen = below->property("cardID").toString();
        QTest::keyClick(panelWindow, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->copiedIDText() == chosen; }))
            << panel->copiedIDText().toStdString() << " / " << chosen.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); })) << "a copied card closes the panel";
    }
}

// Just after the start the panel is still being made: a hot key pressed then shows it as soon
// as it is made, and a second press meanwhile takes the first back.
TEST_F(PanelToggle, TheHotKeyPressedWhileThePanelIsBeingMadeShowsItOnceMade)
{
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_FALSE(controller->isPanelReady());
    pressHotKey();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(); }));
    EXPECT_TRUE(controller->panelWindow()->isVisible());

    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_FALSE(controller->isPanelReady());
    pressHotKey();
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelReady(); }));
    EXPECT_FALSE(shown());
    pressHotKey();
    EXPECT_TRUE(shown());
}

// Qt counts a panel hidden a moment ago as focused until it hears from the X server that
// the focus went back to the window in front. A hot key pressed before that word came
// opens the panel for good: the late word closes nothing.
TEST_F(PanelToggle, TheHotKeyRightAfterEscapeOpensThePanelForGood)
{
    QQuickWindow* panelWindow = controller->panelWindow();
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    controller->escapePressed();
    ASSERT_FALSE(shown());
    ASSERT_TRUE(panelWindow->isActive());
    pressHotKey();
    QSignalSpy focusChanges(panelWindow, &QWindow::activeChanged);
    QWindow inFront;
    inFront.show();
    inFront.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focusChanges.isEmpty(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() && panelWindow->isActive(); }));
}

// The click on the tray icon takes the focus from the panel, which closes on that before
// the click arrives: that click leaves the panel closed. Any other close is no click's.
TEST_F(PanelToggle, ATrayClickThatTookTheFocusAwayLeavesThePanelClosed)
{
    controller->trayClicked();
    ASSERT_TRUE(shown());
    focusAnotherProgram();
    controller->panelFocusLost();
    controller->trayClicked();
    EXPECT_FALSE(shown()) << "the click that closed the panel opened it again";
    controller->trayClicked();
    EXPECT_TRUE(shown());
    controller->escapePressed();
    ASSERT_FALSE(shown());
    controller->trayClicked();
    EXPECT_TRUE(shown());
    controller->trayClicked();
    EXPECT_FALSE(shown());
}

// A click on the tray icon takes the focus from the open panel before the click itself
// arrives. That click is what closed the panel: the window the panel opened over gets the
// focus back, as after any click on the icon of an open panel.
TEST_F(PanelToggle, ATrayClickThatTookTheFocusAwayGivesItBackToTheWindowInFront)
{
    const ActiveWindow editor{0x4200007, QCoreApplication::applicationPid() + 1};
    const ActiveWindow trayHost{0x4400001, QCoreApplication::applicationPid() + 2};
    desktop.active = editor;
    controller->trayClicked();
    ASSERT_TRUE(shown());
    desktop.active = trayHost;
    controller->panelFocusLost();
    ASSERT_FALSE(shown());
    controller->trayClicked();
    EXPECT_FALSE(shown());
    EXPECT_EQ(desktop.active.window, editor.window) << "the focus stayed with the tray";

    // A click in another program closes the panel and leaves the focus there.
    desktop.active = editor;
    controller->trayClicked();
    ASSERT_TRUE(shown());
    desktop.active = trayHost;
    controller->panelFocusLost();
    ASSERT_FALSE(shown());
    EXPECT_EQ(desktop.active.window, trayHost.window);
}

// Just after the panel showed, the window manager may hand the focus to another window of
// ours (late, after the previous panel was hidden), or a menu of ours closing may: the
// panel asks for the focus again and stays. The user's click on that window still closes
// it, whether the click reaches us before the focus does or after.
TEST_F(PanelToggle, AFocusHandedToAnotherOfOurWindowsKeepsThePanelUnlessTheUserClickedThere)
{
    QQuickWindow* panelWindow = controller->panelWindow();
    QWindow mainWindow;
    mainWindow.resize(200, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));

    // The panel may take the focus back within the same turn of the event loop.
    QSignalSpy focusMoves(qApp, &QGuiApplication::focusWindowChanged);
    auto focusReachedMainWindow = [&] {
        for (const QList<QVariant>& move : focusMoves)
            if (move.at(0).value<QWindow*>() == &mainWindow)
                return true;
        return false;
    };

    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    mainWindow.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor(focusReachedMainWindow));
    EXPECT_TRUE(shown()) << "the window manager's hand-back closed the panel";
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelWindow->isActive(); }))
        << "the panel did not ask for the focus again";
    QTest::mouseClick(&mainWindow, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(shown()) << "the click on the window that had the focus handed over";

    // Clicked first, focused after: as a window manager without click-to-focus does.
    mainWindow.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    QTest::mouseClick(&mainWindow, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(shown());
    mainWindow.requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); }));

    // The panel asks for the focus back once a showing: a second move is the user's.
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    focusMoves.clear();
    mainWindow.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor(focusReachedMainWindow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelWindow->isActive(); }));
    ASSERT_TRUE(shown());
    mainWindow.requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); }));
}

// Just after the panel showed, Qt may tell it lost the focus while no window of ours has it:
// the focus passed through no window as the panel mapped, or the word that the panel has it
// is late on a busy machine. Unless another program holds the focus now, the panel asks for
// it again, once, and stays; the user's click on another program or Alt+Tab still closes it.
TEST_F(PanelToggle, AFocusLossToNoOtherProgramJustAfterShowingKeepsThePanel)
{
    QQuickWindow* panelWindow = controller->panelWindow();
    const qint64 ours = QCoreApplication::applicationPid();
    struct Case {
        const char* where;
        ActiveWindow active;
        bool kept;
    };
    const Case cases[] = {
        {"no window", {}, true},
        {"the panel, not heard of yet", {quint32(panelWindow->winId()), ours}, true},
        {"another program's window", {0x4200007, ours + 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (shown())
            controller->escapePressed();
        pressHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && panelWindow->isActive(); }));
        desktop.active = c.active;
        controller->panelFocusLost();
        EXPECT_EQ(shown(), c.kept);
    }

    // Taken back once a showing: a second loss is the user's.
    controller->escapePressed();
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && panelWindow->isActive(); }));
    desktop.active = {};
    controller->panelFocusLost();
    ASSERT_TRUE(shown());
    controller->panelFocusLost();
    EXPECT_FALSE(shown());
}

// Asked from the panel, the consent prompt (a window of ours that takes the keyboard and
// the user's click) leaves the panel open, with the keyboard back and the choice still to
// make when the user did not allow it.
TEST_F(PanelToggle, TheConsentAskedFromThePanelLeavesThePanelOpen)
{
    autoPaste.setEnabled(true);
    QQuickWindow* panelWindow = controller->panelWindow();
    pressHotKey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow));
    MenuBarPanel* panel = controller->panel();
    ASSERT_EQ(panel->notice(), QStringLiteral("permission"));

    QWindow box;
    box.resize(300, 120);
    QSignalSpy focusMoves(qApp, &QGuiApplication::focusWindowChanged);
    int asked = 0;
    consentPrompt = [&] {
        ++asked;
        box.show();
        box.requestActivate();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const QList<QVariant>& move : focusMoves)
                if (move.at(0).value<QWindow*>() == &box)
                    return true;
            return false;
        }));
        // "Cancel".
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, 20));
        box.hide();
    };
    panel->requestAutoPaste();
    ASSERT_EQ(asked, 1);
    EXPECT_TRUE(shown()) << "the prompt closed the panel";
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelWindow->isActive(); }));
    EXPECT_EQ(panel->notice(), QStringLiteral("permission"));

    // Its focus gone back, the panel closes again as it always does.
    focusAnotherProgram();
    controller->panelFocusLost();
    EXPECT_FALSE(shown());
}

// Recents puts a card used again in front: copied from the panel (which closes on the copy
// and is opened again), copied elsewhere while the panel is open or closed, and several used
// at once or one after another. Once the cards have slid to their new places, each stands
// where its place puts it, and none lies over another.
// A panel opened after Recents reordered while it was closed shows its first frame with
// every card in place, not sliding there from where it stood before.
TEST_F(PanelToggle, TheCardsStandInTheirPlacesAfterRecentsReorders)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 12; ++i) {
        auto card = addCard(QStringLiteral("card %1").arg(i), ClipType::text, inbox,
                            QStringLiteral("Card %1").arg(i));
        card->setCreatedAt(start.addSecs(i));
        cards.append(card);
    }
    ASSERT_TRUE(context->save().ok());
    MenuBarPanel* panel = controller->panel();
    panel->selectFolder(smartFolderId(SmartFolder::recents).toString());
    QQuickWindow* panelWindow = controller->panelWindow();
    auto* grid = panelWindow->findChild<QQuickItem*>(QStringLiteral("menubar.cards"));
    ASSERT_TRUE(grid);
    const auto open = [&] {
        if (!shown())
            pressHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && panelWindow->isActive(); }));
    };
    const auto idAt = [&](int row) { return panel->cards()->idAt(row); };
    const auto settled = [&](const QString& what) {
        QStringList faults;
        // The moves take 300 ms; a cell left out of place stays there.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                faults = misplacedCells(grid, QStringLiteral("menubar.card."));
                return faults.isEmpty();
            },
            3000))
            << what.toStdString() << ": " << faults.join(QStringLiteral("; ")).toStdString();
    };
    // What changed while the panel was closed is in place in the first frame it shows:
    // no card slides over the others as it opens.
    const auto openedInPlace = [&](const QString& what) {
        QSignalSpy frames(panelWindow, &QQuickWindow::frameSwapped);
        pressHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && !frames.isEmpty(); }));
        const QStringList faults = misplacedCells(grid, QStringLiteral("menubar.card."));
        EXPECT_TRUE(faults.isEmpty())
            << what.toStdString() << ": " << faults.join(QStringLiteral("; ")).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelWindow->isActive(); }));
    };
    const auto cardsAt = [&](const QList<int>& rows) {
        QList<std::shared_ptr<ClipCard>> used;
        for (const int row : rows) {
            for (const auto& card : std::as_const(cards))
                if (card->id() == idAt(row))
                    used.append(card);
        }
        return used;
    };
    const auto inFront = [&](const QList<std::shared_ptr<ClipCard>>& used) {
        return QTest::qWaitFor([&] {
            for (int row = 0; row < used.size(); ++row)
                if (std::none_of(used.cbegin(), used.cend(),
                                 [&](const auto& card) { return card->id() == idAt(row); }))
                    return false;
            return true;
        });
    };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idAt(0) == cards.last()->id(); }));
    settled(QStringLiteral("first shown"));

    // Copied from the panel: it closes, and the next opening shows the new order.
    for (const int row : {7, 4, 10}) {
        open();
        const QUuid id = idAt(row);
        panel->copyCard(id.toString(QUuid::WithoutBraces));
        ASSERT_TRUE(QTest::qWaitFor([&] { return idAt(0) == id && !shown(); })) << row;
        openedInPlace(QStringLiteral("copied from the panel, row %1").arg(row));
    }
    // Copied elsewhere, with the panel open or closed: one card, several at once, and
    // several one after another while the cards still slide.
    struct Case {
        QList<int> rows;
        bool together;
        bool whileOpen;
        bool closesWhileSliding = false;
    };
    const Case cases[] = {
        {{8}, true, true},          {{5}, true, false},         {{3, 7, 11}, true, true},
        {{1, 6, 9, 10}, true, false}, {{2, 9, 5}, false, true}, {{11, 4, 8}, false, false},
        {{6, 10}, true, true, true},    {{9, 3, 7}, false, true, true},
    };
    // Uses a second apart, as the store keeps them.
    QDateTime lastUse = QDateTime::currentDateTimeUtc();
    const auto nextUse = [&] { return lastUse = lastUse.addSecs(1); };
    for (const Case& c : cases) {
        if (c.whileOpen)
            open();
        else if (shown())
            controller->escapePressed();
        const QList<std::shared_ptr<ClipCard>> used = cardsAt(c.rows);
        ASSERT_EQ(used.size(), c.rows.size());
        if (c.together) {
            ClipCard::markUsed(used, nextUse());
        } else {
            for (const auto& card : used) {
                ClipCard::markUsed({card}, nextUse());
                ASSERT_TRUE(QTest::qWaitFor([&] { return idAt(0) == card->id(); }));
            }
        }
        ASSERT_TRUE(inFront(used));
        // Closed while the cards still slide, as a copy from the panel closes it.
        if (c.closesWhileSliding)
            controller->escapePressed();
        QStringList rows;
        for (const int row : c.rows)
            rows << QString::number(row);
        const std::function<void(const QString&)> check =
            shown() ? std::function<void(const QString&)>(settled) : openedInPlace;
        check(QStringLiteral("rows %1 used %2 with the panel %3")
                    .arg(rows.join(','), c.together ? "together" : "one after another",
                         c.closesWhileSliding ? "closing" : c.whileOpen ? "open" : "closed"));
    }
}

// Cards that came in one after another while the panel was closed (copies made elsewhere,
// another device's cards) stand each in its own place at the next opening, each cell showing
// the card of its place, and so at the openings after it.
TEST_F(PanelToggle, CardsThatCameOneByOneWhileThePanelWasClosedStandInTheirPlaces)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int made = 0;
    const auto addOne = [&] {
        auto card = addCard(QStringLiteral("card %1").arg(made), ClipType::text, inbox,
                            QStringLiteral("Card %1").arg(made));
        card->setCreatedAt(start.addSecs(made++));
        ASSERT_TRUE(context->save().ok());
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(addOne());
    MenuBarPanel* panel = controller->panel();
    panel->selectFolder(smartFolderId(SmartFolder::recents).toString());
    QQuickWindow* panelWindow = controller->panelWindow();
    auto* grid = panelWindow->findChild<QQuickItem*>(QStringLiteral("menubar.cards"));
    ASSERT_TRUE(grid);
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    const QString prefix = QStringLiteral("menubar.card.");
    // Where the cells stand, and whether each shows the card of its place.
    const auto faults = [&] {
        QStringList found = misplacedCells(grid, prefix);
        for (QQuickItem* cell : content->childItems()) {
            if (!cell->isVisible() || !cell->objectName().startsWith(prefix))
                continue;
            const int row = cell->objectName().mid(prefix.size()).toInt();
            const QUuid shown(cell->property("cardID").toString());
            if (shown != panel->cards()->idAt(row))
                found << QStringLiteral("cell %1 shows another card").arg(row);
        }
        return found;
    };
    const auto open = [&](const QString& what) {
        QSignalSpy frames(panelWindow, &QQuickWindow::frameSwapped);
        pressHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown() && !frames.isEmpty(); }));
        const QStringList found = faults();
        EXPECT_TRUE(found.isEmpty())
            << what.toStdString() << ": " << found.join(QStringLiteral("; ")).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelWindow->isActive(); }));
        controller->escapePressed();
        ASSERT_FALSE(shown());
    };
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("first opening")));
    // One card, then several one after another, each saved on its own.
    for (const int count : {1, 2, 3, 5}) {
        for (int i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(addOne());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->cards()->rowCount() == made; }));
        ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("%1 cards came").arg(count)));
        ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("opened again after %1 came").arg(count)));
    }
}

class MainMenuView : public ::testing::Test {
protected:
    MainMenuView()
    {
        actions.updateSwitchTargets(
            {{QUuid::createUuid(), QStringLiteral("Recents"), QStringLiteral("clock")},
             {QUuid::createUuid(), QStringLiteral("Tom & Jerry"), QStringLiteral("folder.fill")}},
            std::nullopt);
        commands.refresh();
    }

    std::unique_ptr<QQuickWindow> load()
    {
        QQmlComponent component(&harness.engine());
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.MenuBar
Window {
    id: window
    required property var commands
    width: 420
    height: 340
    color: Theme.windowBackground
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.base: Theme.textBackground
    palette.text: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground
    MainMenuBar { id: bar; objectName: "bar"; width: parent.width; commands: window.commands }
    // A sheet over the window, as the card editor is.
    Popup {
        objectName: "sheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 200
        height: 120
        modal: true
        closePolicy: Popup.NoAutoClose
    }
    function openMenu(index) {
        const entry = bar.itemAt(index)
        entry.menu.popup(entry, 0, entry.height)
        return entry.menu
    }
})",
                          QUrl(QStringLiteral("qrc:/harness/MenuWindow.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << qPrintable(component.errorString());
            return nullptr;
        }
        std::unique_ptr<QQuickWindow> window(
            qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
                {{QStringLiteral("commands"), QVariant::fromValue(&commands)}})));
        EXPECT_TRUE(window) << qPrintable(component.errorString());
        return window;
    }

    QString shownShortcut(QObject* window, const QString& item) const
    {
        QObject* found = window->findChild<QObject*>(item);
        return found ? found->property("shortcutText").toString() : QStringLiteral("<missing>");
    }

    // Opens menu `index` of the bar and writes it in light and dark.
    void look(QQuickWindow& window, int index, const QString& name)
    {
        auto* theme = harness.engine().singletonInstance<Theme*>(
            qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        theme->setSource(&appearance);
        const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR");
        window.show();
        for (const bool dark : {false, true}) {
            appearance.set({dark, false, 1.0});
            QVariant menu;
            QMetaObject::invokeMethod(&window, "openMenu", Q_RETURN_ARG(QVariant, menu),
                                      Q_ARG(QVariant, index));
            auto* popup = menu.value<QObject*>();
            ASSERT_TRUE(popup);
            QElapsedTimer waited;
            waited.start();
            while (!popup->property("opened").toBool() && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_TRUE(popup->property("opened").toBool());
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
            QMetaObject::invokeMethod(popup, "close");
        }
        EXPECT_EQ(harness.warnings(), QStringList());
    }

    QmlHarness harness;
    MemoryAppearanceSource appearance;
    MemoryDefaultsSuite standard;
    ShortcutStore shortcuts{&standard, nullptr};
    AppActions actions;
    MenuBarPanelActions mailbox;
    bool homeReachable = true;
    MainMenuCommands commands{actions, mailbox,
                              MainMenuCommands::Hooks{{}, [this] { return homeReachable; }},
                              &shortcuts};
};

// The Folders menu is made at every start: a name that Qt would lay out as rich text
// ("<img src=x>") crashed the program before its window showed.
TEST_F(MainMenuView, TheFoldersMenuShowsEveryNameAsWritten)
{
    const QStringList names = QmlHarness::hostileNames();
    QList<SwitchTarget> targets;
    for (const QString& name : names)
        targets.append({QUuid::createUuid(), name, QStringLiteral("folder.fill")});
    actions.updateSwitchTargets(targets, std::nullopt);
    commands.refresh();
    auto window = load();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QVariant menu;
    QMetaObject::invokeMethod(window.get(), "openMenu", Q_RETURN_ARG(QVariant, menu),
                              Q_ARG(QVariant, 1));
    auto* popup = menu.value<QObject*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }));

    expectShownAsWritten(popup, names);
    QMetaObject::invokeMethod(popup, "close");
    look(*window, 1, "main-menu-folder-names");
}

TEST_F(MainMenuView, ItemsShowTheirShortcutsAndFollowTheStore)
{
    auto window = load();
    ASSERT_TRUE(window);
    EXPECT_EQ(shownShortcut(window.get(), "menu.newTextCard"), "Ctrl+N");
    EXPECT_EQ(shownShortcut(window.get(), "menu.menuBarPanel"), "Ctrl+Alt+V");
    EXPECT_EQ(shownShortcut(window.get(), "menu.manageFolders"), "Ctrl+Shift+O");
    look(*window, 0, "main-menu-file");
    look(*window, 1, "main-menu-folders");

    using M = ShortcutModifier;
    ASSERT_EQ(
        shortcuts.set(ShortcutCombo{"k", 45, M::command | M::option}, ShortcutAction::newTextCard),
        ShortcutChangeResult::saved());
    EXPECT_EQ(shownShortcut(window.get(), "menu.newTextCard"), "Ctrl+Alt+K");
}

// The menus' keys are what users press far more often than they open the menus: they
// must reach the home screen with every menu closed, and still exactly once while the
// command's own menu is open.
TEST_F(MainMenuView, ItsKeysWorkWhileTheMenusAreClosed)
{
    auto window = load();
    ASSERT_TRUE(window);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    actions.updateSwitchTargets({{QUuid::createUuid(), "Recents", "clock"},
                                 {QUuid::createUuid(), "Work", "folder.fill"},
                                 {QUuid::createUuid(), "Home", "folder.fill"}},
                                std::nullopt);
    QCoreApplication::processEvents();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<AppAction> expected;
    };
    using K = AppAction::Kind;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Case cases[] = {
        {Qt::Key_N, ctrl, AppAction::of(K::newTextCard)},
        {Qt::Key_N, ctrlShift, AppAction::of(K::newImageCard)},
        {Qt::Key_V, ctrlShift, AppAction::of(K::pasteClipboard)},
        {Qt::Key_R, ctrl, AppAction::of(K::sync)},
        {Qt::Key_BraceRight, ctrlShift, AppAction::of(K::nextFolder)},
        {Qt::Key_BraceLeft, ctrlShift, AppAction::of(K::previousFolder)},
        {Qt::Key_O, ctrlShift, AppAction::of(K::manageFolders)},
        {Qt::Key_1, ctrlAlt, AppAction::selectFolder(1)},
        {Qt::Key_3, ctrlAlt, AppAction::selectFolder(3)},
        // No fourth folder, and Ctrl+digit belongs to the cards.
        {Qt::Key_4, ctrlAlt, std::nullopt},
        {Qt::Key_2, ctrl, std::nullopt},
    };
    for (const Case& c : cases) {
        QTest::keyClick(window.get(), c.key, c.modifiers);
        EXPECT_EQ(actions.takePending(), c.expected)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }

    // With the Folders menu open the keys still act, once.
    QVariant menu;
    QMetaObject::invokeMethod(window.get(), "openMenu", Q_RETURN_ARG(QVariant, menu),
                              Q_ARG(QVariant, 1));
    auto* popup = menu.value<QObject*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }));
    const qint64 before = actions.token();
    QTest::keyClick(window.get(), Qt::Key_2, ctrlAlt);
    EXPECT_EQ(actions.token(), before + 1);
    EXPECT_EQ(actions.takePending(), AppAction::selectFolder(2));
    QMetaObject::invokeMethod(popup, "close");
    ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }));

    // A changed shortcut moves the key.
    using M = ShortcutModifier;
    ASSERT_EQ(
        shortcuts.set(ShortcutCombo{"k", 45, M::command | M::option}, ShortcutAction::newTextCard),
        ShortcutChangeResult::saved());
    QTest::keyClick(window.get(), Qt::Key_N, ctrl);
    EXPECT_FALSE(actions.hasPending());
    QTest::keyClick(window.get(), Qt::Key_K, ctrlAlt);
    EXPECT_EQ(actions.takePending(), AppAction::of(K::newTextCard));
}

// The Folders menu marks the shown folder. A click toggles a checkable item by itself, so
// without care choosing the shown folder again would clear its mark, and a chosen folder
// would keep its mark after the window showed another.
TEST_F(MainMenuView, FolderMarksFollowTheShownFolderAfterClicks)
{
    auto window = load();
    ASSERT_TRUE(window);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QList<SwitchTarget> targets = {{QUuid::createUuid(), "Recents", "clock"},
                                         {QUuid::createUuid(), "Work", "folder.fill"}};
    actions.updateSwitchTargets(targets, targets[0].id);
    commands.refresh();

    QVariant menu;
    const auto openFolders = [&] {
        QMetaObject::invokeMethod(window.get(), "openMenu", Q_RETURN_ARG(QVariant, menu),
                                  Q_ARG(QVariant, 1));
        auto* popup = menu.value<QObject*>();
        return popup && QTest::qWaitFor([popup] { return popup->property("opened").toBool(); })
                   ? popup
                   : nullptr;
    };
    const auto folderItem = [&](QObject* popup, int row) {
        QQuickItem* item = nullptr;
        // Previous, next and a separator come first.
        QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, 3 + row));
        return item;
    };
    // Items added to an open menu are laid out on its next polish.
    const auto click = [&](QQuickItem* item) {
        EXPECT_TRUE(QTest::qWaitFor([item] { return item->y() > 0; }));
        const QPoint centre =
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(window.get(), centre);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    };
    const auto marks = [&](QObject* popup) {
        return std::pair{folderItem(popup, 0)->property("checked").toBool(),
                         folderItem(popup, 1)->property("checked").toBool()};
    };

    QObject* popup = openFolders();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(folderItem(popup, 0) && folderItem(popup, 1));
    EXPECT_EQ(marks(popup), std::pair(true, false));

    // Choosing the shown folder again keeps its mark.
    click(folderItem(popup, 0));
    EXPECT_EQ(actions.takePending(), AppAction::selectFolder(1));
    EXPECT_EQ(marks(popup), std::pair(true, false));

    // Choosing another: the mark moves once the window shows it, and back when it shows
    // the first again.
    ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }));
    popup = openFolders();
    ASSERT_TRUE(popup);
    click(folderItem(popup, 1));
    EXPECT_EQ(actions.takePending(), AppAction::selectFolder(2));
    EXPECT_EQ(marks(popup), std::pair(true, false));
    actions.updateSwitchTargets(targets, targets[1].id);
    EXPECT_EQ(marks(popup), std::pair(false, true));
    actions.updateSwitchTargets(targets, targets[0].id);
    EXPECT_EQ(marks(popup), std::pair(true, false));
}

// Without a tray the File menu is the way out: Close Window hides the window (Pinora keeps
// running) and Quit ends the program, from the menu and by the desktop's keys.
TEST_F(MainMenuView, FileMenuClosesTheWindowAndQuits)
{
    auto window = load();
    ASSERT_TRUE(window);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(shownShortcut(window.get(), "menu.closeWindow"), "Ctrl+W");
    EXPECT_EQ(shownShortcut(window.get(), "menu.quit"), "Ctrl+Q");
    QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);

    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
    QObject* quitItem = window->findChild<QObject*>("menu.quit");
    ASSERT_TRUE(quitItem);
    QMetaObject::invokeMethod(quitItem, "triggered");
    EXPECT_EQ(quit.count(), 2);

    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
    QObject* closeItem = window->findChild<QObject*>("menu.closeWindow");
    ASSERT_TRUE(closeItem);
    QMetaObject::invokeMethod(closeItem, "triggered");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(harness.warnings(), QStringList());
}

// While the window shows no home screen (a required update) the commands that act on it
// are off, and look it.
TEST_F(MainMenuView, CommandsAreOffAndLookItWhileTheHomeScreenIsAway)
{
    homeReachable = false;
    commands.refresh();
    auto window = load();
    ASSERT_TRUE(window);
    const auto labelOpacity = [&](const char* item) {
        QObject* found = window->findChild<QObject*>(item);
        QObject* label = found ? found->findChild<QObject*>("menuItemText") : nullptr;
        return label ? label->property("opacity").toReal() : -1.0;
    };
    for (const char* item : {"menu.newTextCard", "menu.newImageCard", "menu.pasteClipboard",
                             "menu.sync", "menu.previousFolder", "menu.nextFolder",
                             "menu.manageFolders"}) {
        QObject* found = window->findChild<QObject*>(item);
        ASSERT_TRUE(found) << item;
        EXPECT_FALSE(found->property("enabled").toBool()) << item;
        EXPECT_LT(labelOpacity(item), 0.6) << item;
    }
    EXPECT_EQ(labelOpacity("menu.settings"), 1.0);
    look(*window, 0, "main-menu-file-away");

    homeReachable = true;
    commands.refresh();
    EXPECT_TRUE(window->findChild<QObject*>("menu.newTextCard")->property("enabled").toBool());
    EXPECT_EQ(labelOpacity("menu.newTextCard"), 1.0);
    EXPECT_EQ(harness.warnings(), QStringList());
}

// "Check for Updates…" is an action of the File menu; while no check can run it looks off
// like the other commands that cannot run, not like one that can.
TEST_F(MainMenuView, TheUpdateCheckLooksOffWhileItCannotRun)
{
    auto window = load();
    ASSERT_TRUE(window);
    QObject* check = window->findChild<QObject*>("menu.checkForUpdates");
    ASSERT_TRUE(check);
    ASSERT_FALSE(check->property("enabled").toBool());
    QQuickItem* entry = nullptr;
    for (QQuickItem* item : window->findChildren<QQuickItem*>()) {
        if (item->property("action").value<QObject*>() == check)
            entry = item;
    }
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->isEnabled());
    QObject* label = entry->findChild<QObject*>("menuItemText");
    ASSERT_TRUE(label) << "the entry is not drawn like the menu's other items";
    EXPECT_LT(label->property("opacity").toReal(), 0.6);
    EXPECT_EQ(harness.warnings(), QStringList());
}

// While a sheet holds the window its bar's titles take no click, and the bar shows it; once
// the sheet is gone they open their menus again.
TEST_F(MainMenuView, TheBarShowsItRestsWhileASheetHoldsTheWindow)
{
    auto window = load();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* bar = window->findChild<QQuickItem*>("bar");
    auto* sheet = window->findChild<QObject*>("sheet");
    ASSERT_TRUE(bar && sheet);
    QQuickItem* file = nullptr;
    QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, file), Q_ARG(int, 0));
    ASSERT_TRUE(file);
    auto* fileMenu = file->property("menu").value<QObject*>();
    ASSERT_TRUE(fileMenu);
    const QPoint title = file->mapToScene(QPointF(file->width() / 2, file->height() / 2)).toPoint();
    const auto titlesEnabled = [&] {
        bool all = true;
        for (int i = 0; i < 3; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            all = all && item && item->isEnabled();
        }
        return all;
    };
    EXPECT_TRUE(titlesEnabled());

    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !titlesEnabled(); }))
        << "the bar looks as it acts: its titles open nothing";
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, title);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fileMenu->property("visible").toBool());

    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return titlesEnabled(); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileMenu->property("opened").toBool(); }));
    QMetaObject::invokeMethod(fileMenu, "close");
    EXPECT_EQ(harness.warnings(), QStringList());
}

// In the dark the menus are dark too, whatever the desktop's widget palette says, also
// those shown in the light before the desktop turned dark, and back.
TEST_F(MainMenuView, MenusFollowTheDarkAppearance)
{
    auto window = load();
    ASSERT_TRUE(window);
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    theme->setSource(&appearance);
    window->show();
    for (const bool dark : {false, true, false, true}) {
        appearance.set({dark, false, 1.0});
        for (int index : {0, 1, 2}) {
            QVariant menu;
            QMetaObject::invokeMethod(window.get(), "openMenu", Q_RETURN_ARG(QVariant, menu),
                                      Q_ARG(QVariant, index));
            auto* popup = menu.value<QObject*>();
            ASSERT_TRUE(popup);
            ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }));
            const QImage shot = window->grabWindow();
            QQuickItem* first = nullptr;
            QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, first),
                                      Q_ARG(int, 0));
            ASSERT_TRUE(first);
            // A point of the menu's background beside its first entry's text, and the text.
            const QPointF inside = first->mapToScene(QPointF(first->width() - 4, 2));
            const QColor background = shot.pixelColor((inside * shot.devicePixelRatio()).toPoint());
            auto* label = first->findChild<QQuickItem*>("menuItemText");
            ASSERT_TRUE(label);
            const QColor text = label->property("color").value<QColor>();
            if (dark) {
                EXPECT_LT(background.lightness(), 110)
                    << "menu " << index << ": " << background.name().toStdString();
                EXPECT_GT(text.lightness(), 150) << "menu " << index;
            } else {
                EXPECT_GT(background.lightness(), 200)
                    << "menu " << index << ": " << background.name().toStdString();
                EXPECT_LT(text.lightness(), 110) << "menu " << index;
            }
            QMetaObject::invokeMethod(popup, "close");
            ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }));
        }
    }
    theme->setSource(nullptr);
    EXPECT_EQ(harness.warnings(), QStringList());
}

} // namespace
