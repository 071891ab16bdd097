#include "CardEditorSheet.h"
#include "HomeFixture.h"
#include "HomeScreen.h"
#include "QmlHarness.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

class HomeBoardView : public ::testing::Test, public HomeFixture {
protected:
    HomeBoardView()
    {
        environment = std::make_unique<HomeEnvironment>(services());
        screen.classBegin();
        screen.componentComplete();
        screen.setEnvironment(environment.get());
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testScreen"), &screen);
    }

    std::unique_ptr<HomeEnvironment> environment;
    HomeScreen screen;
    QmlHarness harness;
};

} // namespace

// The Edit entry of a card's menu in the grid opens the editor sheet on that card.
TEST_F(HomeBoardView, TheCardMenusEditOpensTheEditorOnThatCard)
{
    auto folder = addFolder("Notes", 0);
    addCard(folder, QStringLiteral("first"));
    auto edited = addCard(folder, QStringLiteral("the one to edit"));
    screen.selectScope(folder->id().toString());

    auto board = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        HomeBoard { home: testScreen; width: 800; height: 600 }
    )"));
    ASSERT_TRUE(board) << harness.warnings().join('\n').toStdString();
    QObject* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = QmlHarness::madeOnDemand(board.get(), QStringLiteral("card.menu.maker"));
        return menu != nullptr;
    })) << "the grid of the folder is shown";
    EXPECT_EQ(screen.editorObject(), nullptr);

    // What the menu's Edit item runs for the card it was opened on.
    menu->setProperty("cardID", QVariant::fromValue(edited->id()));
    QMetaObject::invokeMethod(menu, "run", Q_ARG(QVariant, QStringLiteral("edit")));

    auto* sheet = qobject_cast<CardEditorSheet*>(screen.editorObject());
    ASSERT_TRUE(sheet);
    // What the sheet does when it comes on screen; its snapshot follows from the store.
    sheet->prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->edited().has_value(); }));
    EXPECT_EQ(sheet->edited()->id, edited->id());
    EXPECT_FALSE(sheet->editor()->isNew());
}
