#include "QmlHarness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace pinora {
namespace {

struct Case {
    const char* name;
    const char* qml;
};

// Every top-level component of the kit, made once with what it needs.
const Case components[] = {
    {"CatBoardBackground",
     "import Pinora.DesignSystem\nCatBoardBackground { width: 200; height: 100 }"},
    {"PawMark", "import Pinora.DesignSystem\nPawMark { width: 17; tint: 'red' }"},
    {"AnnouncementRegion", "import Pinora.DesignSystem\nAnnouncementRegion {}"},
    {"Keycap", "import Pinora.DesignSystem\nKeycap { label: 'Ctrl' }"},
    {"SoftShadow", "import Pinora.DesignSystem\nSoftShadow { width: 40; height: 40; radius: 8 }"},
    {"ExtensionClipSwatch",
     "import Pinora.ClipUI\nExtensionClipSwatch { width: 44; height: 60; color: '#FF0000' }"},
    {"ToastBanner", "import Pinora.AppUI\nToastBanner { width: 400; message: 'Copied' }"},
    {"ToastSlot", "import QtQuick\nimport Pinora.AppUI\nToastSlot { width: 400; toast: ToastCenter "
                  "{ Component.onCompleted: "
                  "show('Copied') } }"},
};

TEST(QmlComponents, EachLoadsWithoutErrorsOrWarnings)
{
    for (const Case& c : components) {
        testing::QmlHarness harness;
        auto object = harness.create(QString::fromUtf8(c.qml));
        EXPECT_TRUE(object) << c.name;
        EXPECT_TRUE(harness.warnings().isEmpty())
            << c.name << ": " << harness.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(QmlComponents, PawMarkIsDrawnInItsTint)
{
    testing::QmlHarness harness;
    auto object = harness.create(
        QStringLiteral("import Pinora.DesignSystem\nPawMark { width: 48; tint: '#FF0000' }"));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(item);
    const QImage image = harness.render(item, QSize(48, 48), Qt::white);
    int red = 0;
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 230 && pixel.green() < 30 && pixel.blue() < 30)
                ++red;
            else if (pixel.value() < 150)
                ++dark;
        }
    }
    // The glyph covers a good part of its square, and none of it is left untinted.
    EXPECT_GT(red, 48 * 48 / 5);
    EXPECT_EQ(dark, 0);
}

} // namespace
} // namespace pinora
