/*
 * Checks which drags a ContentDropTarget accepts, when it is highlighted and what it delivers.
 * DropSurface loads a small QML scene, finds the target in it and gives the scene to a DropDriver,
 * which sends drag events to a real window. The scene's handlers note deliveries and highlight
 * changes in two arrays, which the tests read back through listOf and compare as whole sequences,
 * so an extra or missing signal fails as well. The last test does without that fixture: it renders
 * the target with and without its outline and compares single pixels.
 */
#include "ContentDropTarget.h"
#include "CardDragMimeData.h"
#include "MemoryAppearanceSource.h"
#include "QmlHarness.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

// The two arrays are the record the tests read: "delivered" gets the item count of each drop and
// "told" each highlight value, in order. The rectangle inside the target is there for the search
// that starts at an item and looks outwards.
const char* const targetQml = R"(
    import QtQuick
    import Pinora.Cards
    Item {
        width: 400; height: 300
        property var delivered: []
        property var told: []
        ContentDropTarget {
            objectName: "target"
            anchors.fill: parent
            onDrop: (content) => delivered.push(content.count)
            onTargetedChange: (on) => told.push(on)
            Rectangle { objectName: "content"; anchors.fill: parent; color: "#336699" }
        }
    }
)";

std::unique_ptr<QMimeData> textDrop(const QByteArray& text = "dropped text")
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), text);
    return mime;
}

// Offers the same text/plain type as textDrop, so when a target refuses this drag the reason must
// be the kind of drag and not its data type.
std::unique_ptr<QMimeData> cardDrag()
{
    return std::make_unique<CardDragMimeData>(
        QUuid::createUuid(), QList<CardDragMimeData::Offer>{{QStringLiteral("text/plain"),
                                                             [] { return QByteArray("card"); }}});
}

// Drives Qt Quick's own drop delivery through the window, as a drag over it would.
class DropDriver {
public:
    explicit DropDriver(QQuickItem* root)
    {
        m_window.resize(400, 300);
        root->setParentItem(m_window.contentItem());
        m_window.show();
        // Lets the window handle the events that showing it has queued before the first drag event
        // is sent.
        QCoreApplication::processEvents();
    }

    bool enter(QMimeData* mime, QPoint at = {200, 150})
    {
        // Offers both copy and move, so the choice of action is left to the target. sendEvent
        // returns after delivery, which is why the event on the stack can be asked at once whether
        // it was accepted.
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&m_window, &event);
        return event.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&m_window, &event);
    }
    // Returns whether the drop was taken and which action the target settled on. It does not send
    // an enter first, so a test can also try a drop after a refused enter.
    std::pair<bool, Qt::DropAction> drop(QMimeData* mime, QPoint at = {200, 150})
    {
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_window, &event);
        return {event.isAccepted(), event.dropAction()};
    }

private:
    QQuickWindow m_window;
};

QVariantList listOf(QObject* root, const char* name)
{
    return root->property(name).toList();
}

// A content drop target filling a shown window, with what its handlers were told.
class DropSurface : public ::testing::Test {
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, so the tests use target and
    // driver without checking them for null.
    void SetUp() override
    {
        m_root = harness.create(QString::fromLatin1(targetQml));
        ASSERT_TRUE(m_root) << harness.warnings().join('\n').toStdString();
        root = m_root.get();
        target = root->findChild<ContentDropTarget*>(QStringLiteral("target"));
        ASSERT_TRUE(target);
        driver = std::make_unique<DropDriver>(qobject_cast<QQuickItem*>(root));
    }

    QmlHarness harness;
    std::unique_ptr<QObject> m_root;
    QObject* root = nullptr;
    ContentDropTarget* target = nullptr;
    // Declared after m_root so that it is destroyed first: the window goes away while the item it
    // shows still exists.
    std::unique_ptr<DropDriver> driver;
};

} // namespace

TEST_F(DropSurface, OutsideTextIsHighlightedWhileItHoversAndDeliveredOnRelease)
{
    auto mime = textDrop();
    EXPECT_TRUE(driver->enter(mime.get()));
    EXPECT_TRUE(target->isTargeted());
    const auto [taken, action] = driver->drop(mime.get());
    EXPECT_TRUE(taken);
    EXPECT_EQ(action, Qt::CopyAction) << "outside content is copied, never moved";
    EXPECT_FALSE(target->isTargeted());
    EXPECT_EQ(listOf(root, "delivered"), QVariantList{1});
    // One change on entering and one on release; a repeated signal for either would make the list
    // longer and fail here.
    EXPECT_EQ(listOf(root, "told"), (QVariantList{true, false}));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(DropSurface, RefusesCardDragsDisabledTargetsAndForeignKinds)
{
    auto card = cardDrag();
    EXPECT_FALSE(driver->enter(card.get())) << "a card drag is a reorder, never a capture";
    EXPECT_FALSE(driver->drop(card.get()).first);

    auto pdf = std::make_unique<QMimeData>();
    pdf->setData(QStringLiteral("application/pdf"), "%PDF");
    EXPECT_FALSE(driver->enter(pdf.get()));

    // The text drag used here is one the first test sees accepted, so being disabled is the only
    // reason left to refuse it.
    target->setDropEnabled(false);
    auto text = textDrop();
    EXPECT_FALSE(driver->enter(text.get()));
    EXPECT_FALSE(driver->drop(text.get()).first);

    EXPECT_FALSE(target->isTargeted());
    EXPECT_TRUE(listOf(root, "delivered").isEmpty());
    EXPECT_TRUE(listOf(root, "told").isEmpty()) << "no highlight for a refused drag";
}

TEST_F(DropSurface, LeavingAndEmptyReleasesSwitchTheHighlightOffAndDeliverNothing)
{
    auto text = textDrop();
    EXPECT_TRUE(driver->enter(text.get()));
    driver->leave();
    EXPECT_FALSE(target->isTargeted());

    // Released with nothing of an accepted type (a lying source): told off, not taken.
    QMimeData empty;
    EXPECT_FALSE(target->take(&empty));
    EXPECT_FALSE(target->take(nullptr));
    EXPECT_TRUE(listOf(root, "delivered").isEmpty());
    // The first true and false come from entering and leaving. Each of the two calls to take adds
    // another false, although the highlight was off already.
    EXPECT_EQ(listOf(root, "told"), (QVariantList{true, false, false, false}));
}

TEST_F(DropSurface, EnclosingFindsTheSurfaceAroundAnItem)
{
    auto* content = root->findChild<QQuickItem*>(QStringLiteral("content"));
    ASSERT_TRUE(content);
    EXPECT_EQ(ContentDropTarget::enclosing(content), target);
    // The search starts at the parent: a target asked about itself does not find itself, and no
    // other target surrounds it here.
    EXPECT_EQ(ContentDropTarget::enclosing(target), nullptr);
}

TEST(ContentDropTarget, OutlineDrawsInsetOverTheBoardInLightAndDark)
{
    QmlHarness harness;
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    MemoryAppearanceSource appearance;
    theme->setSource(&appearance);

    // Each round builds a new board and takes its own idle picture, so the outline is compared
    // with the same board in the same appearance.
    for (const bool dark : {false, true}) {
        appearance.set({dark, false, 1.0});
        auto root = harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.Cards
            import Pinora.DesignSystem
            CatBoardBackground {
                width: 400; height: 300
                ContentDropTarget { objectName: "target"; anchors.fill: parent }
            }
        )"));
        ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
        auto* target = root->findChild<ContentDropTarget*>(QStringLiteral("target"));
        const QImage idle = harness.render(qobject_cast<QQuickItem*>(root.get()), {400, 300});
        target->setTargeted(true);
        // This target has no content of its own, so the first item found below it is the outline.
        auto* outline = target->findChild<QQuickItem*>();
        ASSERT_TRUE(outline);
        // Waits up to two seconds for full opacity, as a picture taken earlier could show a paler
        // stroke and miss the limits below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outline->opacity() == 1.0; }, 2000));
        const QImage shown = harness.render(qobject_cast<QQuickItem*>(root.get()), {400, 300});

        if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
            shown.save(
                QDir(dir).filePath(dark ? "drop-outline-dark.png" : "drop-outline-light.png"));

        // Outside the inset nothing changes; the stroke is near white; inside, the board
        // shows through a light veil.
        EXPECT_EQ(shown.pixelColor(3, 150), idle.pixelColor(3, 150));
        // All samples lie halfway down the picture: x 3 is outside the inset, x 9 on the stroke
        // and x 200 in the middle. The middle must be lighter than when idle yet stay below 220,
        // the value the stroke has to exceed, so a solid fill would fail.
        EXPECT_GT(shown.pixelColor(9, 150).lightness(), 220);
        EXPECT_GT(shown.pixelColor(200, 150).lightness(), idle.pixelColor(200, 150).lightness());
        EXPECT_LT(shown.pixelColor(200, 150).lightness(), 220);
    }
    // The appearance is a local declared after the harness and is destroyed before it, so the
    // theme has to let go of it first.
    theme->setSource(nullptr);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
