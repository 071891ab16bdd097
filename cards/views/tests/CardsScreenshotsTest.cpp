// Renders the card grid light and dark to PNG files for a look; not run by default:
//   cards_views_CardsScreenshotsTest --gtest_also_run_disabled_tests   (PINORA_SHOTS=dir)
#include "AwaitTask.h"
#include "CardGrid.h"
#include "GridFixture.h"
#include "MemoryAppearanceSource.h"
#include "QmlHarness.h"
#include "Theme.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Pulls the statically linked QML plugin into this executable, so that "import Pinora.Cards" can
// be resolved when the scenes below are loaded.
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// Paints a small landscape and returns it as PNG bytes, so the image card needs no file on disk.
// The hills are ellipses centred below the lower edge: the first has its centre at y 330 and a
// vertical radius of 120, so it starts at y 210 and shows in the last 90 rows of the 300.
QByteArray picture()
{
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor("#5AB0F0"));
    sky.setColorAt(1, QColor("#F6D38B"));
    // A new QImage has undefined pixels; this fill covers the whole rectangle, so none of them
    // reach the PNG.
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor("#2E7D4F"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(120, 330), 220, 120);
    painter.drawEllipse(QPoint(380, 340), 200, 110);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CardsScreenshots : public ::testing::Test, public GridFixture {};

} // namespace

TEST_F(CardsScreenshots, DISABLED_Grid)
{
    // The temporary folder is used only when the variable is unset. The folder must exist already:
    // saving an image does not create it, and the ASSERT on save would fail.
    const QDir out(qEnvironmentVariable("PINORA_SHOTS", QDir::tempPath()));
    // Added last first: new cards go to the front.
    addTitled(QStringLiteral("A title far too long to stand on one line of a card, so it is cut"),
              QStringLiteral("word ").repeated(4000), ClipType::text);
    addTitled(QString(), QStringLiteral("https://example.org/") + QString(600, u'x'), ClipType::link);
    addTitled(QString(), QStringLiteral("<p>Untitled <b>markup</b> stays <i>text</i></p>"),
              ClipType::text);
    auto other = addTitled(QStringLiteral("Quarterly report"), QString(), ClipType::other);
    // addTitled has saved the card by now, so this change, like the blob ID set below, waits for
    // the save that follows the last card.
    other->setCanonicalUTI(QStringLiteral("com.adobe.pdf"));
    addTitled(QString(), QStringLiteral("#FF9F1C"), ClipType::color);
    auto image = addTitled(QStringLiteral("Holiday hills"), QString(), ClipType::image);
    image->setBlobID(QStringLiteral("blob-hills"));
    // The thumbnail is filed under the card's own id, not under the blob ID, in the same assets
    // the environment hands to the views.
    assets.store().store(picture(), image->id(), BlobKind::thumbnail);
    addTitled(QStringLiteral("Launch notes"),
              QStringLiteral("<h1>Launch</h1><p>Ship the <b>grid</b> on Friday, then the "
                             "<i>search</i> and the hints.</p>"),
              ClipType::richText);
    addTitled(QString(), QStringLiteral("https://example.org/pinora/cards"), ClipType::link);
    addTitled(QStringLiteral("Address"),
              QStringLiteral("Ada Lovelace\n12 St James's Square\nLondon SW1Y 4JH\nUnited "
                             "Kingdom\nThis line is one too many to show."),
              ClipType::text);
    ASSERT_TRUE(context->save().ok());

    QmlHarness harness;
    // Has to be set before the scene is created, because its bindings look up testEnvironment by
    // name while they are loaded.
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                       environment.get());
    // The parentheses around the scope make QML read an object literal rather than a block of
    // statements. The alias exposes the inner list on the root item, from where the menu step
    // fetches it as "grid".
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.DesignSystem
        import Pinora.Cards
        CatBoardBackground {
            width: 900; height: 820
            property alias grid: cards
            CardsListView {
                id: cards
                anchors.fill: parent
                environment: testEnvironment
                scope: ({ folder: "%1" })
            }
        }
    )")
                                   .arg(inbox->id().toString(QUuid::WithoutBraces)));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* theme =
        harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    MemoryAppearanceSource appearance;
    theme->setSource(&appearance);

    QQuickWindow window;
    window.resize(900, 820);
    // This sets the visual parent alone: view still owns the item, and the window, declared later,
    // is destroyed before it.
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();
    // Saves one picture per appearance, such as cards-grid-light.png and then cards-grid-dark.png.
    // The wait keeps the event loop running so the views can settle before the grab. A failed
    // ASSERT leaves just this lambda, so the test goes on to its next state.
    const auto shoot = [&](const QString& name) {
        for (const bool dark : {false, true}) {
            appearance.set({dark, true, 1.0});
            QTest::qWait(300);
            const QString path =
                out.filePath(QStringLiteral("cards-%1-%2.png").arg(name, dark ? "dark" : "light"));
            ASSERT_TRUE(window.grabWindow().save(path));
            std::printf("%s\n", qPrintable(path));
        }
    };
    shoot(QStringLiteral("grid"));

    const auto cards = cardsIn(inbox);
    selection.toggle(cards[2]->id());
    selection.toggle(cards[0]->id());
    shoot(QStringLiteral("picking"));

    // Ends the picking first, so that the next pictures show the copy feedback without a
    // selection.
    selection.cancel();
    // The task is kept while the pictures are taken and run to its end afterwards, so the grid is
    // caught in the middle of the copy feedback.
    auto copy = feedback.copy(cards[1]);
    shoot(QStringLiteral("copied"));
    run(std::move(copy));

    QObject* menu = QmlHarness::madeOnDemand(view.get(), "card.menu.maker");
    ASSERT_TRUE(menu);
    auto* grid = view->property("grid").value<QQuickItem*>();
    // Functions written in QML with untyped parameters take QVariant, so each argument has to be
    // wrapped for the call to find its match.
    QMetaObject::invokeMethod(menu, "openFor", Q_ARG(QVariant, QVariant::fromValue(grid)),
                              Q_ARG(QVariant, QVariant::fromValue(cards[4]->id())),
                              Q_ARG(QVariant, QVariant::fromValue(QPointF(300, 60))));
    shoot(QStringLiteral("menu"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(CardsScreenshots, DISABLED_Empty)
{
    const QDir out(qEnvironmentVariable("PINORA_SHOTS", QDir::tempPath()));
    // Picks two ids that belong to no card. No card is added in this test either, so the picture
    // shows picking switched on over an empty grid.
    selection.toggle(QUuid::createUuid());
    selection.toggle(QUuid::createUuid());
    QmlHarness harness;
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                       environment.get());
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.DesignSystem
        import Pinora.Cards
        CatBoardBackground {
            width: 900; height: 620
            CardsListView {
                anchors.fill: parent
                environment: testEnvironment
                scope: ({ smart: "images" })
            }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    QQuickWindow window;
    window.resize(900, 620);
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();
    QTest::qWait(300);
    const QString path = out.filePath(QStringLiteral("cards-empty-picking.png"));
    ASSERT_TRUE(window.grabWindow().save(path));
    std::printf("%s\n", qPrintable(path));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
