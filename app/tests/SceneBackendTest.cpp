#include "SceneBackend.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// A /dev of its own holding `entries` (paths under it), each readable and writable.
QString devicesWith(const QStringList& entries)
{
    const QString root = pinora::testing::makeTempDir(QStringLiteral("dev"));
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    }
    return root;
}

} // namespace

TEST(SceneBackend, AGPUIsARenderNodeOrTheNVIDIADriver)
{
    struct Case {
        QStringList entries;
        bool gpu;
    };
    const Case cases[] = {
        {{}, false},
        // The firmware frame buffer only shows pixels: no render node.
        {{QStringLiteral("dri/card0")}, false},
        {{QStringLiteral("dri/card0"), QStringLiteral("dri/renderD128")}, true},
        {{QStringLiteral("dri/renderD129")}, true},
        {{QStringLiteral("nvidiactl"), QStringLiteral("nvidia0")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneBackend::hasGPU(devicesWith(c.entries)), c.gpu)
            << c.entries.join(u' ').toStdString();
}
