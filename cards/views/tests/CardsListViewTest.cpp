#include "CardCellModel.h"
#include "CardGrid.h"
#include "GridFixture.h"
#include "QmlHarness.h"

#include <QAbstractItemModel>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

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
    // Through the visual tree: the grid's cells have no QObject parent.
    static QQuickItem* find(QObject* root, const QString& name)
    {
        auto* item = qobject_cast<QQuickItem*>(root);
        if (!item)
            return root->findChild<QQuickItem*>(name);
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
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

    auto* menu = view->findChild<QObject*>("card.menu");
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
