#include "MenuBarPanel.h"

#include "AutoPaste.h"
#include "MemoryAppearanceSource.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "MenuBarDropHold.h"
#include "QmlHarness.h"
#include "ShortcutStore.h"
#include "SmartFolderVisibility.h"
#include "Theme.h"
#include "support/MemoryStore.h"

#include "../../../card-actions/tests/MemoryLibrary.h"
#include "../../../card-actions/tests/ScriptedAssets.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_MenuBarPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The panel's view over an in-memory library, in the states the user meets. With
// PINORA_SHOT_DIR set, each state is also written there in light and dark.
class PanelViews : public ::testing::Test, public MemoryLibrary {
protected:
    std::unique_ptr<MenuBarPanel> makePanel()
    {
        auto made = std::make_unique<MenuBarPanel>(MenuBarPanel::Services{context.get(),
                                                                          &assets,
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

    // Loads the view, checks it loads cleanly and has a size, and writes the shots.
    void look(MenuBarPanel& panel, const QString& name)
    {
        QQmlComponent component(&harness.engine());
        component.setData("import Pinora.MenuBar\nMenuBarPanelView { width: 480 }",
                          QUrl(QStringLiteral("qrc:/harness/PanelView.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("panel"), QVariant::fromValue(&panel)}}));
        ASSERT_TRUE(view) << qPrintable(component.errorString());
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
    AutoPaste autoPaste{desktop, standard};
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

} // namespace
