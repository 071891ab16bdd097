// A grid card's face, one picture, against the sticker, badge and options symbol it stands
// for, drawn as separate items by the software renderer: the grid looks as it did.
#include "QmlHarness.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Pulls the statically linked plugin into the test program, so that the scenes below can import
// Pinora.Cards.
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora::testing;

namespace {

// The share of pixels that differ by more than a shade, and the mean difference.
struct Difference {
    // A fraction from 0 to 1, while the mean is in steps of a colour channel, from 0 to 255.
    double differingShare = 0;
    double mean = 0;
};

// Walks the size of the first picture, so the second must be at least as large and neither may be
// empty. The test asserts both before it calls this.
Difference compare(const QImage& a, const QImage& b)
{
    qint64 differing = 0;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The channel that is furthest off stands for the pixel, so a shift in one colour is
            // not thinned out by the other two.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            total += d;
            // A pixel of (100, 100, 100) against (100, 108, 100) differs by 8 and adds to the mean
            // only; with 109 it counts as differing too.
            differing += d > 8 ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    return {differing / pixels, total / pixels};
}

class CardFaceTest : public ::testing::Test {
protected:
    // Builds the scene and renders it over a plain blue ground. A scene that does not load fails
    // the test with the engine's warnings and gives a null picture, which the caller has to check,
    // since the failure here does not stop the test.
    QImage draw(const QString& qml)
    {
        auto made = harness.create(qml);
        auto* item = qobject_cast<QQuickItem*>(made.get());
        EXPECT_TRUE(item) << harness.warnings().join('\n').toStdString();
        if (!item)
            return {};
        QImage drawn = harness.render(item, QSize(300, 200), QColor("#7FB8D8"));
        kept.push_back(std::move(made));
        return drawn;
    }

    QmlHarness harness;
    // Declared after the harness, so the items go before the harness that made them.
    std::vector<std::unique_ptr<QObject>> kept;
};

// Text, link, image and colour tints, resting and highlighted, with the options symbol
// and its lit state, and with the pick badge's place left empty.
TEST_F(CardFaceTest, OnePictureLooksLikeTheLayeredSticker)
{
    struct Case {
        const char* tint;
        const char* symbol;
        bool highlighted;
        bool options;
        bool lit;
    };
    const Case cases[] = {
        {"#007AFF", "text.alignleft", false, true, false},
        {"#5856D6", "link", false, true, true},
        {"#FF9500", "photo", true, true, false},
        {"#FF2D55", "paintpalette", true, false, false},
    };
    for (const Case& c : cases) {
        // Both scenes get this same block of properties, so a difference between the pictures
        // comes from how they draw and not from what they are told.
        const QString look = QStringLiteral(R"(
            readonly property color tint: "%1"
            readonly property string symbol: "%2"
            readonly property bool highlighted: %3
            readonly property bool options: %4
            readonly property color optionsTint: %5
                ? Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
                : "transparent"
        )")
                                 .arg(QLatin1String(c.tint), QLatin1String(c.symbol),
                                      c.highlighted ? "true" : "false",
                                      c.options ? "true" : "false", c.lit ? "true" : "false");
        // The card takes 256 by 158 points at (20, 20) of a 300 by 200 picture. The ground left
        // around it, 24 points on the right and 22 below, brings whatever is drawn outside the
        // card's edges into the comparison.
        const QImage layered = draw(QStringLiteral(R"(
            import QtQuick
            import Pinora.DesignSystem
            import Pinora.AppUI
            import Pinora.Cards
            Item {
                id: card
                x: 20; y: 20; width: 256; height: 158
                %1
                StickerCard {
                    anchors.fill: parent
                    tint: card.tint
                    isHighlighted: card.highlighted
                    cornerRadius: 20
                    ClipTypeBadge { x: 12; y: 12; symbol: card.symbol; tint: card.tint }
                    Rectangle {
                        x: parent.width - 42; y: 12; width: 30; height: 24; radius: 6
                        visible: card.options
                        color: card.optionsTint
                        SymbolIcon {
                            anchors.centerIn: parent; width: 18; height: 18
                            name: "ellipsis"; color: Theme.secondaryForeground
                        }
                    }
                }
            }
        )")
                                        .arg(look));
        const QImage face = draw(QStringLiteral(R"(
            import QtQuick
            import Pinora.DesignSystem
            import Pinora.Cards
            Item {
                id: card
                x: 20; y: 20; width: 256; height: 158
                %1
                CardFace {
                    anchors.fill: parent
                    tint: card.tint
                    highlighted: card.highlighted
                    symbol: card.symbol
                    showsOptions: card.options
                    optionsTint: card.optionsTint
                    paper: Theme.stickerPaper
                    ink: Theme.catInk
                    optionsColor: Theme.secondaryForeground
                }
            }
        )")
                                     .arg(look));
        // Stops here when a scene did not load, before the comparison reads pixels or divides by
        // their number.
        ASSERT_FALSE(layered.isNull() || face.isNull());
        ASSERT_EQ(layered.size(), face.size());
        // Only the antialiased rims of rounded corners may differ, and only by a little.
        const Difference difference = compare(layered, face);
        // Of 60000 pixels, which a 300 by 200 picture has, fewer than 600 may differ visibly.
        EXPECT_LT(difference.differingShare, 0.01) << c.symbol;
        EXPECT_LT(difference.mean, 0.5) << c.symbol;
    }
    // Warnings are looked at once after all cases, because a binding that fails can still leave a
    // picture that passes.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace
