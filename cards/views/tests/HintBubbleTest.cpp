/*
 * Checks the hint bubble on three levels: the text and tap rule it works out, the outline drawn
 * behind it, and the finished QML item. The first two are plain C++ calls that need no window. The
 * QML tests load a snippet through QmlHarness, then give the theme an appearance held in memory,
 * then find the bubbles by object name to click or measure them. That order matters, because the
 * theme is looked up by a type that is registered with the loaded module. Both QML tests end by
 * checking that the engine gave no warnings.
 */
#include "CatHintBubbleContent.h"
#include "MemoryAppearanceSource.h"
#include "QmlHarness.h"
#include "SpeechBubble.h"
#include "Theme.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

// Screenshots for a look by eye land here when PINORA_SHOTS names a directory.
void keepShot(const QImage& image, const QString& name)
{
    // An unset variable reads as an empty string, so an ordinary run writes no files. mkpath also
    // succeeds when the directory is already there.
    const QString dir = qEnvironmentVariable("PINORA_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(QDir(dir).filePath(name));
}

Theme* themeOf(QQmlEngine& engine)
{
    // The lookup goes by the registered type, so it must come after a snippet that imports the
    // module has been created. Before that qmlTypeId finds no such type, and the callers would
    // follow a null pointer.
    return engine.singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
}

} // namespace

TEST(CatHintBubbleContent, OnlyTipsWithADestinationAreTappable)
{
    struct Case {
        bool selection;
        int count;
        const char* hint;
        bool tappable;
        const char* identifier;
    };
    // With no selection the hint alone decides: three of the tips lead somewhere, the other four
    // only inform. In a selection the hint has no say: "search" can be tapped in the first row,
    // but not in the eighth, where the identifier turns into "selection.summary" too.
    const Case cases[] = {
        {false, 0, "search", true, "home.hint.search"},
        {false, 0, "menuBarPanel", true, "home.hint.menuBarPanel"},
        {false, 0, "imagesFolder", true, "home.hint.imagesFolder"},
        {false, 0, "fidelity", false, "home.hint.fidelity"},
        {false, 0, "recents", false, "home.hint.recents"},
        {false, 0, "passwords", false, "home.hint.passwords"},
        {false, 0, "colorFormat", false, "home.hint.colorFormat"},
        {true, 0, "search", false, "selection.summary"},
        {true, 4, "", false, "selection.summary"},
    };
    for (const Case& c : cases) {
        CatHintBubbleContent content;
        content.setSelection(c.selection);
        content.setCount(c.count);
        content.setHint(QLatin1String(c.hint));
        EXPECT_EQ(content.isTappable(), c.tappable) << c.hint << c.selection;
        EXPECT_EQ(content.identifier(), QLatin1String(c.identifier)) << c.hint;
        // Holds for the last case as well, where the hint is empty and the text has to come from
        // the selection count of 4.
        EXPECT_FALSE(content.text().isEmpty()) << c.hint;
    }
}

TEST(CatHintBubbleContent, TheSummaryCountsInBoldBeforeTheOrderHint)
{
    // Only the start of the text is compared, so the wording of the order hint after the dot can
    // change freely. Zero has words of its own instead of "0 picked".
    const QString none = CatHintBubbleContent::selectionText(0);
    EXPECT_TRUE(none.startsWith(QStringLiteral("<b>Nothing picked</b> \u00B7 ")))
        << none.toStdString();
    EXPECT_TRUE(
        CatHintBubbleContent::selectionText(1).startsWith(QStringLiteral("<b>1 picked</b>")));
    EXPECT_TRUE(
        CatHintBubbleContent::selectionText(99).startsWith(QStringLiteral("<b>99 picked</b>")));

    // A tip's text is escaped: only the summary's bold is markup.
    CatHintBubbleContent content;
    // No selection is set, so this is the tip's text and not the summary, whose bold would bring a
    // "<" with it.
    content.setHint(QStringLiteral("search"));
    EXPECT_FALSE(content.text().contains(QLatin1Char('<')));
}

TEST(SpeechBubble, TheTailPointsLeftNearTheBottom)
{
    const QRectF rect(0, 0, 200, 60);
    // In this rectangle, 60 points high, the tip is at y = 55 and the tail meets the body between
    // y = 39 and y = 52. So (2, 54) lies inside the tail near its tip, while (1, 30) is above the
    // tail and outside the outline.
    const QPainterPath path = SpeechBubble::path(rect, 13, 8, 15);
    // The tip lies on the left edge 5 points above the bottom; the tail joins the body
    // between 21 and 8 points above it.
    EXPECT_TRUE(path.contains(QPointF(2, 54)));
    EXPECT_FALSE(path.contains(QPointF(1, 30)));
    EXPECT_FALSE(path.contains(QPointF(4, 10))) << "nothing left of the body above the tail";
    EXPECT_TRUE(path.contains(QPointF(10, 45)));
    EXPECT_TRUE(path.contains(QPointF(100, 30)));
    // The tail takes its room from inside the rectangle: the outline spans exactly 0 to 200 and
    // doesn't stick out on the left.
    EXPECT_DOUBLE_EQ(path.boundingRect().left(), 0);
    EXPECT_DOUBLE_EQ(path.boundingRect().right(), 200);
}

TEST(CatHintBubble, AClickOnATipThatLeadsSomewhereTaps)
{
    QmlHarness harness;
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    // Each bubble adds a different amount to one counter, 1, 100 or 10, so the sum tells which of
    // them reacted. The third is wrapped in GridHintBubble, which has to pass the tap on as its
    // own tapped signal.
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.Cards
        Item {
            width: 420; height: 200
            property int taps: 0
            CatHintBubble { x: 16; y: 16; maximumWidth: 388; hint: "search"
                            onTap: parent.taps += 1 }
            CatHintBubble { x: 16; y: 90; maximumWidth: 388; hint: "fidelity"; onTap: parent.taps += 100 }
            // As the card grid places its bubble.
            GridHintBubble { x: 16; y: 124; width: 388; content: "hint"
                             hint: "imagesFolder"; onTapped: parent.taps += 10 }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    // The theme exists once the kit's module is loaded.
    themeOf(harness.engine())->setSource(&appearance);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    QQuickWindow window;
    window.resize(420, 200);
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* tappable = root->findChild<QQuickItem*>(QStringLiteral("home.hint.search"));
    auto* plain = root->findChild<QQuickItem*>(QStringLiteral("home.hint.fidelity"));
    ASSERT_TRUE(tappable && plain);
    EXPECT_TRUE(tappable->property("isTappable").toBool());
    EXPECT_FALSE(plain->property("isTappable").toBool());
    // mouseClick wants window coordinates. The root sits at the origin of the window's content, so
    // scene coordinates are the same thing.
    const auto centre = [&](QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(tappable));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(plain));
    // Two clicks were made, but only the first counts. A tap on the plain tip would have made this
    // 101.
    EXPECT_EQ(root->property("taps").toInt(), 1);
    auto* inGrid = root->findChild<QQuickItem*>(QStringLiteral("home.hint.imagesFolder"));
    ASSERT_TRUE(inGrid);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(inGrid));
    EXPECT_EQ(root->property("taps").toInt(), 11);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    // The view owns the root, but the window was declared later and so is destroyed first. Taking
    // the root out of the scene beforehand keeps the two lifetimes apart.
    root->setParentItem(nullptr);
}

TEST(CatHintBubble, GrowsWithItsTextUpToThreeLinesAndRendersInBothAppearances)
{
    QmlHarness harness;
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.DesignSystem
        import Pinora.Cards
        Rectangle {
            width: 460; height: 300
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.boardTop }
                GradientStop { position: 1; color: Theme.boardBottom }
            }
            Column {
                x: 16; y: 16; spacing: 18
                CatHintBubble { maximumWidth: 428; hint: "search" }
                CatHintBubble { maximumWidth: 428; hint: "fidelity" }
                CatHintBubble { maximumWidth: 428; isSelection: true; count: 3 }
                CatHintBubble { maximumWidth: 150; hint: "fidelity" }
            }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    // The theme exists once the kit's module is loaded.
    themeOf(harness.engine())->setSource(&appearance);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    auto* shortTip = root->findChild<QQuickItem*>(QStringLiteral("home.hint.search"));
    auto* summary = root->findChild<QQuickItem*>(QStringLiteral("selection.summary"));
    ASSERT_TRUE(shortTip && summary);
    EXPECT_LT(shortTip->width(), 428) << "as wide as its text needs";
    QList<QQuickItem*> fidelity;
    // Two bubbles show this tip and share its object name. The order they are found in isn't
    // relied on: the heights below tell the wide one from the narrow one.
    for (auto* item : root->findChildren<QQuickItem*>(QStringLiteral("home.hint.fidelity")))
        fidelity << item;
    ASSERT_EQ(fidelity.size(), 2);
    const qreal wide = std::min(fidelity[0]->height(), fidelity[1]->height());
    const qreal tall = std::max(fidelity[0]->height(), fidelity[1]->height());
    EXPECT_GT(tall, wide) << "a narrow bubble grows in height";
    // The tip needs more than three lines at the narrow width: it shows three, cut short,
    // and the bubble is no taller than they are.
    QQuickItem* narrow = fidelity[0]->height() == tall ? fidelity[0] : fidelity[1];
    QQuickItem* label = nullptr;
    // The label has no name to search by, so it is known by its class and by carrying the same
    // text as the bubble. If nothing matches, the assertion below stops the test before the null
    // pointer is used.
    for (auto* item : narrow->findChildren<QQuickItem*>()) {
        if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0 &&
            item->property("text") == narrow->property("text"))
            label = item;
    }
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("lineCount").toInt(), 3);
    EXPECT_TRUE(label->property("truncated").toBool());
    // The bubble adds 18 points to the height of its label. Text that was cut off must not count
    // towards the height.
    EXPECT_DOUBLE_EQ(narrow->height(), label->height() + 18);

    // The pictures themselves are not compared. Rendering in the light and then the dark
    // appearance still matters without PINORA_SHOTS, because a binding that fails in either one
    // shows up in the warnings checked last.
    keepShot(harness.render(root, QSize(460, 300)), QStringLiteral("hint-bubble-light.png"));
    appearance.set(DesktopAppearance{true});
    keepShot(harness.render(root, QSize(460, 300)), QStringLiteral("hint-bubble-dark.png"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
