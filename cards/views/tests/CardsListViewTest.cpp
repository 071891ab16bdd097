#include "CardCellModel.h"
#include "CardGrid.h"
#include "CardsScrollMemory.h"
#include "FileChooser.h"
#include "GridCells.h"
#include "GridFixture.h"
#include "MemoryDefaultsSuite.h"
#include "L10n.h"
#include "LogCapture.h"
#include "QmlHarness.h"
#include "ShortcutStore.h"
#include "support/VisualTree.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFontInfo>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The labels of the swatches shown below `root`, by their text.
QList<QQuickItem*> swatchLabels(QQuickItem* root)
{
    QList<QQuickItem*> found;
    if (root->objectName() == QLatin1String("swatchLabel") && root->isVisible())
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found += swatchLabels(child);
    return found;
}

QQuickItem* labelReading(QQuickItem* root, const QString& text)
{
    for (QQuickItem* label : swatchLabels(root)) {
        if (label->property("text").toString() == text)
            return label;
    }
    return nullptr;
}

class CardsListViewTest : public ::testing::Test, public GridFixture {
protected:
    std::unique_ptr<QObject> show(const QString& scope, const QString& extra = {})
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                           environment.get());
        return harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.Cards
            CardsListView {
                width: 900; height: 700
                environment: testEnvironment
                scope: %1
                %2
            }
        )")
                                  .arg(scope, extra));
    }
    QString inboxScope() const
    {
        return QStringLiteral("({ folder: \"%1\" })")
            .arg(inbox->id().toString(QUuid::WithoutBraces));
    }
    // Puts the view in a window, where the grid builds its cells.
    void place(QObject* view)
    {
        auto* item = qobject_cast<QQuickItem*>(view);
        ASSERT_TRUE(item);
        window.resize(900, 700);
        item->setParentItem(window.contentItem());
        window.show();
    }
    static QQuickItem* find(QObject* root, const QString& name) { return findItem(root, name); }

    // The inbox with one card, placed in the window: the card's cell and the grid's menu.
    struct OneCard {
        std::unique_ptr<QObject> view;
        QQuickItem* cell = nullptr;
        QObject* menu = nullptr;
    };
    void showOneCard(OneCard& shown)
    {
        addTitled("Plain", "some words");
        shown.view = show(inboxScope());
        ASSERT_TRUE(shown.view) << harness.warnings().join('\n').toStdString();
        place(shown.view.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(shown.view.get(), "card.item.0"); }));
        shown.cell = find(shown.view.get(), "card.item.0");
        shown.menu = QmlHarness::madeOnDemand(shown.view.get(), "card.menu.maker");
        ASSERT_TRUE(shown.menu);
    }

    QmlHarness harness;
    QQuickWindow window;
};

} // namespace

TEST_F(CardsListViewTest, ShowsTheCardsOfAFolderWithShortcutsOnTheFirstNine)
{
    for (int i = 12; i >= 1; --i)
        addTitled(QStringLiteral("Card %1").arg(i), QStringLiteral("body %1").arg(i));
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* grid = view->property("controller").value<CardGrid*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->count(), 12);
    QAbstractItemModel* cells = grid->cards();
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(cells->index(row, 0).data(CardCellModel::ShortcutNumberRole).toInt(),
                  row < 9 ? row + 1 : 0)
            << row;
    place(view.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return find(view.get(), "card.item.0") != nullptr; }));
    EXPECT_FALSE(find(view.get(), "cards.empty"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsListViewTest, AnEmptyScopeShowsItsOwnTexts)
{
    struct Case {
        QString scope;
        QString title;
        QString message;
    };
    const QList<Case> cases{
        {inboxScope(), "cards.empty.title", "cards.empty.detail.mac"},
        {"({ smart: \"recents\" })", "smartFolder.recents.empty.title",
         "smartFolder.recents.empty.detail"},
        {"({ smart: \"images\" })", "smartFolder.images.empty.title",
         "smartFolder.images.empty.detail"},
    };
    for (const Case& c : cases) {
        auto view = show(c.scope);
        ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
        QQuickItem* empty = find(view.get(), "cards.empty");
        ASSERT_TRUE(empty) << c.scope.toStdString();
        EXPECT_EQ(empty->property("title").toString(), c.title);
        EXPECT_EQ(empty->property("message").toString(), c.message);
        EXPECT_TRUE(empty->property("isAsleep").toBool());
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsListViewTest, UserTextIsShownAsWrittenNeverAsMarkup)
{
    const QString title = "<b>Bold</b> & <i>more</i>";
    const QString body = "<a href=\"https://x\">click</a> <img src=x>";
    addTitled(title, body);
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(view.get(), "card.item.0") != nullptr; }));
    QQuickItem* cell = find(view.get(), "card.item.0");
    QQuickItem* heading = find(cell, "card.heading");
    QQuickItem* text = find(cell, "card.body");
    ASSERT_TRUE(heading && text);
    EXPECT_EQ(heading->property("text").toString(), title);
    EXPECT_EQ(heading->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text->property("text").toString(), body);
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
}

// The tip about the card shortcuts names the keys of the window's shortcut store, never a
// blank ("Press  to copy one of the first nine cards.").
TEST_F(CardsListViewTest, TheCardShortcutTipNamesItsKeys)
{
    MemoryDefaultsSuite standard;
    ShortcutStore shortcuts(&standard, nullptr);
    CardsEnvironment::Services withShortcuts = services(*context);
    withShortcuts.shortcuts = &shortcuts;
    environment = std::make_unique<CardsEnvironment>(std::move(withShortcuts));
    addTitled("Card", "body");

    auto view = show(inboxScope(), QStringLiteral("hint: \"cardShortcuts\""));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    QQuickItem* bubble = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        bubble = find(view.get(), "home.hint.cardShortcuts");
        return bubble != nullptr;
    }));
    const QString text = bubble->property("text").toString();
    EXPECT_TRUE(text.contains("Ctrl+1")) << qPrintable(text);
    EXPECT_FALSE(text.contains("Press  to")) << qPrintable(text);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsListViewTest, PickingSwapsTheOptionsForTheBadgeAndHidesTheMenu)
{
    auto first = addTitled("First", "a");
    addTitled("Second", "b");
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(view.get(), "card.item.1") != nullptr; }));
    QQuickItem* cell = find(view.get(), "card.item.1");
    QQuickItem* options = find(cell, "card.options");
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());

    auto* menu = QmlHarness::madeOnDemand(view.get(), "card.menu.maker");
    ASSERT_TRUE(menu);
    const QPointF middle = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, middle.toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    EXPECT_GE(menu->property("count").toInt(), 8);
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));

    QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier, middle.toPoint());
    EXPECT_TRUE(selection.isActive());
    EXPECT_EQ(selection.pickedIDs(), QList<QUuid>{first->id()});
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* badge = find(cell, "card.picked.1");
        return badge && badge->isVisible();
    }));
    QQuickItem* other = find(view.get(), "card.item.0");
    EXPECT_FALSE(find(other, "card.options")->isVisible()) << "unpicked cards show nothing";

    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, middle.toPoint());
    QTest::qWait(50);
    EXPECT_FALSE(menu->property("visible").toBool()) << "no menu while picking";
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsListViewTest, ShortcutChipsFollowThePlacesAfterAnInsertAMoveAndARemoval)
{
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 12; i >= 1; --i)
        cards.prepend(addTitled(QStringLiteral("Card %1").arg(i), QStringLiteral("body")));
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    // Every cell built shows the number of its place: 1 to 9, then none.
    const auto numbered = [&](int count) {
        for (int index = 0; index < count; ++index) {
            QQuickItem* cell = find(view.get(), QStringLiteral("card.item.%1").arg(index));
            if (!cell || cell->property("shortcutNumber").toInt() != (index < 9 ? index + 1 : 0))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return numbered(12); }));

    struct Change {
        const char* what;
        std::function<void()> apply;
        int count;
    };
    const QList<Change> changes{
        {"a new card at the top", [&] { addTitled("New", "body"); }, 13},
        {"the first card moved past the ninth",
         [&] {
             cards[0]->setSortKey(QStringLiteral("z"));
             ASSERT_TRUE(context->save().ok());
         },
         13},
        {"the tenth card moved to the top",
         [&] {
             cards[10]->setSortKey(QStringLiteral("a"));
             ASSERT_TRUE(context->save().ok());
         },
         13},
        {"the first card removed",
         [&] {
             cards[10]->setDeletedAt(QDateTime::currentDateTimeUtc());
             ASSERT_TRUE(context->save().ok());
         },
         12},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_TRUE(QTest::qWaitFor([&] { return numbered(change.count); })) << change.what;
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Cards that come in while the window is narrowed end where their places and the new
// column count put them, not where the old columns had them.
// Cards that came in while the window was away (closed to the tray, a card pasted from the
// panel) are in place in the first frame the window shows again: the cards already there do
// not slide down from where they stood, under the new ones.
TEST_F(CardsListViewTest, CardsThatCameWhileTheWindowWasAwayAreInPlaceInItsFirstFrame)
{
    for (int i = 0; i < 4; ++i)
        addTitled(QStringLiteral("Old %1").arg(i), QStringLiteral("body"));
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    const auto cell = [&](int index) {
        return find(view.get(), QStringLiteral("card.item.%1").arg(index));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(3) && cell(3)->opacity() == 1; }));
    QQuickItem* grid = find(view.get(), "cards.grid");
    ASSERT_TRUE(grid);

    window.hide();
    for (int i = 0; i < 3; ++i)
        addTitled(QStringLiteral("New %1").arg(i), QStringLiteral("body"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->property("count").toInt() == 7; }));

    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }));
    // Counted from where the grid's header ends, which the first cell shows.
    ASSERT_TRUE(cell(0));
    const QStringList faults =
        misplacedCells(grid, QStringLiteral("card.item."), QPointF(0, cell(0)->y()));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsListViewTest, AGridBuiltAgainForItsFolderReturnsToTheCardItWasLeftAt)
{
    for (int i = 40; i >= 1; --i)
        addTitled(QStringLiteral("Card %1").arg(i), QStringLiteral("body"));
    CardsScrollMemory memory;
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testMemory"), &memory);
    const QString withMemory = QStringLiteral("scrollMemory: testMemory");
    const auto contentY = [](QObject* view) {
        return view->property("flickable").value<QObject*>()->property("contentY").toReal();
    };

    auto first = show(inboxScope(), withMemory);
    ASSERT_TRUE(first) << harness.warnings().join('\n').toStdString();
    place(first.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(first.get(), "card.item.0") != nullptr; }));
    QObject* cells = first->property("flickable").value<QObject*>();
    QMetaObject::invokeMethod(cells, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -1500));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !cells->property("moving").toBool() && memory.anchor().has_value(); }, 5000))
        << "a scroll that comes to rest is remembered";
    const qreal left = contentY(first.get());
    EXPECT_GT(left, 200);
    first.reset();

    auto again = show(inboxScope(), withMemory);
    ASSERT_TRUE(again);
    place(again.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(contentY(again.get()) - left) < 1; }, 2000))
        << contentY(again.get()) << " instead of " << left;
    again.reset();

    auto other = show("({ smart: \"recents\" })", withMemory);
    ASSERT_TRUE(other);
    place(other.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(other.get(), "card.item.0") != nullptr; }));
    EXPECT_TRUE(other->property("flickable").value<QObject*>()->property("atYBeginning").toBool())
        << "another scope opens at the top";
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

namespace {

// The entry of an open card menu named `name`, or null.
QQuickItem* menuEntry(QObject* menu, const QString& name)
{
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->objectName() == name)
            return item;
    }
    return nullptr;
}

void clickItem(QQuickWindow& window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

// The card menu closes as its Delete or Convert question opens: the question must open in
// the window, not in the closing menu, and its answer must act. Delete or Backspace on the
// card that has the keyboard asks the same question; Cancel leaves the card.
TEST_F(CardsListViewTest, DeleteAndConvertAskInTheWindowAndTheAnswerActs)
{
    auto plain = addTitled("Plain", "some words");
    auto rich = addTitled("Rich", "<p><b>bold</b> words</p>", ClipType::richText);
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(view.get(), "card.item.1") != nullptr; }));
    auto* menu = QmlHarness::madeOnDemand(view.get(), "card.menu.maker");
    ASSERT_TRUE(menu);

    struct Case {
        const char* entry;
        const char* question;
        int cardIndex;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"card.menu.convertToPlainText", "card.convertToPlainText.confirm", 0,
         [&] { return rich->type() == ClipType::text; }},
        {"card.menu.delete", "card.delete.confirm", 1,
         [&] { return plain->deletedAt().has_value(); }},
    };
    for (const Case& c : cases) {
        QQuickItem* cell = find(view.get(), QStringLiteral("card.item.%1").arg(c.cardIndex));
        ASSERT_TRUE(cell) << c.entry;
        const QPointF middle = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, middle.toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = menuEntry(menu, c.entry);
        ASSERT_TRUE(entry) << c.entry;
        // Entries added to an open menu are laid out on its next polish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return entry->y() > 0 && entry->width() > 0; }));
        clickItem(window, entry);
        auto* question = view->findChild<QObject*>(c.question);
        ASSERT_TRUE(question) << c.question;
        ASSERT_TRUE(QTest::qWaitFor([&] { return question->property("opened").toBool(); }))
            << c.question << ": " << harness.warnings().join('\n').toStdString();
        auto* confirm = question->findChild<QQuickItem*>("confirmation.action");
        ASSERT_TRUE(confirm);
        clickItem(window, confirm);
        EXPECT_TRUE(QTest::qWaitFor(c.done)) << c.entry;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !question->property("visible").toBool(); }));
    }

    // The keyboard: Escape cancels the question, Backspace asks again, and the answers take
    // Return from the keyboard, which starts on Cancel and moves with Tab or the arrows.
    auto keyed = addTitled("Keyed", "more words");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* cell = find(view.get(), "card.item.0");
        return cell && cell->property("cardID").toUuid() == keyed->id();
    }));
    QQuickItem* cell = find(view.get(), "card.item.0");
    auto* question = view->findChild<QObject*>("card.delete.confirm");
    ASSERT_TRUE(question);
    cell->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->property("opened").toBool(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !question->property("visible").toBool(); }));
    EXPECT_FALSE(keyed->deletedAt().has_value());
    auto* cancel = question->findChild<QQuickItem*>("confirmation.cancel");
    auto* confirm = question->findChild<QQuickItem*>("confirmation.action");
    ASSERT_TRUE(cancel && confirm);
    const auto ask = [&] {
        cell->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Backspace);
        return QTest::qWaitFor([&] { return question->property("opened").toBool(); });
    };
    ASSERT_TRUE(ask());
    EXPECT_TRUE(cancel->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(confirm->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_TRUE(cancel->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !question->property("visible").toBool(); }));
    EXPECT_FALSE(keyed->deletedAt().has_value());
    ASSERT_TRUE(ask());
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_TRUE(confirm->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyed->deletedAt().has_value(); }));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Each share way that fails tells what failed: with no application to open the file (the
// test platform opens nothing), "Open with Default Application" does not blame the file.
TEST_F(CardsListViewTest, OpeningAShareWithNoApplicationSaysSo)
{
    auto card = addTitled("Note", "words to share");
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* grid = view->property("controller").value<CardGrid*>();
    ASSERT_TRUE(grid);
    grid->share(card->id(), QStringLiteral("open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isShown(); }));
    EXPECT_EQ(toast.messageText(), l10n::text(QStringLiteral("share.open.noApplication")));
}

// Export through Qt's own file dialog: Return in its name field saves as Save does, and a
// name that is taken asks first. Cancel leaves the user's file byte for byte as it was;
// Replace writes the card there.
TEST_F(CardsListViewTest, ExportSavesOnReturnAndAsksBeforeReplacingAFile)
{
    OneCard shown;
    ASSERT_NO_FATAL_FAILURE(showOneCard(shown));
    auto* grid = shown.view->property("controller").value<CardGrid*>();
    ASSERT_TRUE(grid);
    const QString folder = makeTempDir("export");
    FileChooser::instance()->noteSavedIn(QUrl::fromLocalFile(folder));
    const QByteArray users(42, 'u');
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto nameField = [&]() -> QQuickItem* {
        QQuickItem* field = findItem(window.contentItem(), "fileNameTextField");
        return field && field->isVisible() ? field : nullptr;
    };
    // Opens the export's dialog, types `name` over the proposed one and presses Return.
    const auto exportAs = [&](const QString& name) {
        grid->share(shown.cell->property("cardID").toUuid(), QStringLiteral("export"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameField() != nullptr; }, 5000))
            << harness.warnings().join('\n').toStdString();
        QQuickItem* field = nameField();
        field->forceActiveFocus();
        QTest::keySequence(&window, QKeySequence::SelectAll);
        for (const QChar letter : name)
            QTest::keyClick(&window, letter.toLatin1());
        ASSERT_EQ(field->property("text").toString(), name);
        QTest::keyClick(&window, Qt::Key_Return);
    };
    const auto question = [&]() -> QObject* {
        QObject* asked = shown.view->findChild<QObject*>("fileChooser.replace");
        return asked && asked->property("opened").toBool() ? asked : nullptr;
    };

    // A new name is written on Return.
    ASSERT_NO_FATAL_FAILURE(exportAs(QStringLiteral("fresh.txt")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents(folder + "/fresh.txt") == "some words"; },
                                5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameField() == nullptr; }, 5000));

    // A name that is taken: the question, with the mark on Cancel.
    const QString taken = folder + "/notes.txt";
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(users);
    }
    for (const char* answer : {"fileChooser.replace.cancel", "fileChooser.replace.replace"}) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(exportAs(QStringLiteral("notes.txt")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }, 5000))
            << harness.warnings().join('\n').toStdString();
        EXPECT_TRUE(question()->property("title").toString().contains("notes.txt"));
        auto* cancel = question()->findChild<QQuickItem*>("fileChooser.replace.cancel");
        ASSERT_TRUE(cancel);
        EXPECT_TRUE(cancel->hasActiveFocus());
        EXPECT_EQ(contents(taken), users) << "nothing is written before the answer";
        auto* button = question()->findChild<QQuickItem*>(answer);
        ASSERT_TRUE(button);
        clickItem(window, button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return question() == nullptr; }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents(taken) == "some words"; }, 5000));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The entries made for the last opening are gone before the next: a collection of garbage
// as the menu opens again and a change of its colours meanwhile wake none of them.
TEST_F(CardsListViewTest, EntriesLetGoOfByTheMenuStayQuiet)
{
    OneCard shown;
    ASSERT_NO_FATAL_FAILURE(showOneCard(shown));
    QQuickItem* cell = shown.cell;
    QObject* menu = shown.menu;
    const QVariant cardID = cell->property("cardID");
    const auto open = [&] {
        QMetaObject::invokeMethod(menu, "openFor", Q_ARG(QVariant, QVariant::fromValue(cell)),
                                  Q_ARG(QVariant, cardID),
                                  Q_ARG(QVariant, QVariant(QPointF(-1, -1))));
    };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    harness.engine().collectGarbage();
    auto* palette = menu->property("palette").value<QObject*>();
    ASSERT_TRUE(palette);
    palette->setProperty("windowText", QColor(Qt::darkGreen));
    QCoreApplication::processEvents();
    EXPECT_GT(menu->property("count").toInt(), 0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// An entry of the Share submenu taken from the keyboard closes the card's menu with its
// submenu, and the program says so: what drives it from outside waits on these lines before
// it opens the next menu where this one was.
TEST_F(CardsListViewTest, AShareEntryTakenByKeyboardClosesTheWholeMenuAndSaysSo)
{
    OneCard shown;
    ASSERT_NO_FATAL_FAILURE(showOneCard(shown));
    QQuickItem* cell = shown.cell;
    QObject* menu = shown.menu;
    LogCapture captured;
    const auto count = [&](const QString& line) {
        return int(captured.lines("app").count(line));
    };
    const QString opened = QStringLiteral("card menu opened");
    const QString closed = QStringLiteral("card menu closed");
    const QPointF middle = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, middle.toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        EXPECT_EQ(count(opened), round);
        EXPECT_EQ(count(closed), round - 1);
        // Down steps over the dividers to the entry whose submenu is Share.
        QPointer<QObject> share;
        const auto onShare = [&] {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, menu->property("currentIndex").toInt()));
            share = item ? item->property("subMenu").value<QObject*>() : nullptr;
            return share && share->objectName() == QLatin1String("card.menu.share");
        };
        for (int i = 0; i < menu->property("count").toInt() && !onShare(); ++i)
            QTest::keyClick(&window, Qt::Key_Down);
        ASSERT_TRUE(onShare());
        QTest::keyClick(&window, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return share->property("opened").toBool(); }));
        // Export, Open with Default Application, Show in Folder, then Copy File.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&window, Qt::Key_Down);
        QTest::keyClick(&window, Qt::Key_Return);
        // The submenu goes with the entries of the closed menu.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !menu->property("visible").toBool() &&
                   (!share || !share->property("visible").toBool());
        }));
        EXPECT_EQ(count(closed), round);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The menu opens over the cell it was asked for, which becomes its parent; a cell goes once
// its card leaves the grid (moved, deleted, the cells made again). The Delete key on another
// card still asks its question in the window.
TEST_F(CardsListViewTest, DeleteStillAsksOnceTheCellTheMenuOpenedOverIsGone)
{
    OneCard shown;
    ASSERT_NO_FATAL_FAILURE(showOneCard(shown));
    auto* gone = new QQuickItem(window.contentItem());
    gone->setSize(QSizeF(200, 150));
    QMetaObject::invokeMethod(shown.menu, "openFor", Q_ARG(QVariant, QVariant::fromValue(gone)),
                              Q_ARG(QVariant, shown.cell->property("cardID")),
                              Q_ARG(QVariant, QVariant::fromValue(QPointF(10, 10))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.menu->property("opened").toBool(); }));
    QMetaObject::invokeMethod(shown.menu, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.menu->property("visible").toBool(); }));
    delete gone;

    auto* question = shown.view->findChild<QObject*>("card.delete.confirm");
    ASSERT_TRUE(question);
    shown.cell->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return question->property("opened").toBool(); }))
        << harness.warnings().join('\n').toStdString();
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// A colour card in the grid: its code in the six-digit upper-case form, centred on the
// swatch in a medium monospaced font on one line, the swatch edged by a hairline inside it;
// a fully transparent colour is a swatch too, labelled for the card paper behind it.
TEST_F(CardsListViewTest, AColourIsLabelledCentredMonospacedOnOneLine)
{
    addTitled(QString(), QStringLiteral("#00000000"), ClipType::color);
    addTitled(QString(), QStringLiteral("#abc"), ClipType::color);
    auto view = show(inboxScope());
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    place(view.get());
    auto* root = qobject_cast<QQuickItem*>(view.get());

    QQuickItem* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (label = labelReading(root, QStringLiteral("#AABBCC"))) != nullptr; }))
        << swatchLabels(root).size();
    QQuickItem* swatch = label->parentItem();
    ASSERT_TRUE(swatch);
    const QPointF labelCentre =
        label->mapToItem(swatch, QPointF(label->width() / 2, label->height() / 2));
    EXPECT_NEAR(labelCentre.x(), swatch->width() / 2, 0.5);
    EXPECT_NEAR(labelCentre.y(), swatch->height() / 2, 0.5);
    EXPECT_EQ(label->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    EXPECT_EQ(label->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
    const QFont font = label->property("font").value<QFont>();
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << font.family().toStdString();
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_EQ(label->property("maximumLineCount").toInt(), 1);
    EXPECT_EQ(swatch->property("border").value<QObject*>()->property("width").toReal(), 0.5);

    QQuickItem* clear = labelReading(root, QStringLiteral("#00000000"));
    ASSERT_TRUE(clear) << "a fully transparent colour still shows its swatch";
    EXPECT_EQ(clear->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// A code too long for its swatch shrinks, as far as 0.7 of the font and no further, and
// stays on one line inside the swatch's padding; one that needs more is cut at its end.
TEST_F(CardsListViewTest, ALongColourCodeShrinksAndStaysOnOneLine)
{
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.Cards
        ColorSwatchView {
            width: 96; height: 60
            color: "#336699"
            label: "#33669980"
            font.pointSize: 16
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* swatch = qobject_cast<QQuickItem*>(view.get());
    swatch->setParentItem(window.contentItem());
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QQuickItem* label = findItem(swatch, QStringLiteral("swatchLabel"));
    ASSERT_TRUE(label);
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pointSizeF(), 16) << "the font asked for, drawn smaller as a whole";
    // The code's width at the font's own size.
    const qreal full = label->implicitWidth();
    ASSERT_GT(full, 0);

    struct Case {
        const char* what;
        qreal needed; // the share of the font the code needs to fit
        qreal drawn;
        bool cut;
    };
    const Case cases[] = {
        {"fits as it is", 1.2, 1, false},
        {"shrinks a little", 0.85, 0.85, false},
        {"shrinks to just above the least", 0.72, 0.72, false},
        {"shrinks to the least", 0.7, 0.7, false},
        {"needs more than the least", 0.6, 0.7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swatch->setWidth(16 + full * c.needed);
        QCoreApplication::processEvents();
        const qreal scale = label->scale();
        EXPECT_NEAR(scale, c.drawn, 0.001);
        EXPECT_EQ(label->property("lineCount").toInt(), 1);
        EXPECT_EQ(label->property("truncated").toBool(), c.cut);
        const QRectF shown = label->mapRectToItem(
            swatch, QRectF(0, 0, label->width(), label->height()));
        const qreal shownText = label->property("contentWidth").toReal() * scale;
        EXPECT_LE(shownText, swatch->width() - 16 + 0.5);
        EXPECT_NEAR(shown.center().x(), swatch->width() / 2, 0.5);
        EXPECT_NEAR(shown.center().y(), swatch->height() / 2, 0.5);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
