#include "SceneBackend.h"

#include "Log.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace pinora::SceneBackend {

bool isSoftwareRasterizer(QByteArrayView renderer)
{
    static constexpr QByteArrayView names[] = {"llvmpipe", "softpipe", "swrast",
                                               "Software Rasterizer", "SwiftShader"};
    for (QByteArrayView name : names) {
        if (QByteArrayView(renderer).contains(name))
            return true;
    }
    return false;
}

namespace {

// The renderer OpenGL reports on this display, or empty when no context can be made.
QByteArray openGLRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

} // namespace

bool chooseForThisMachine()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    QElapsedTimer probing;
    probing.start();
    const QByteArray renderer = openGLRenderer();
    if (!renderer.isEmpty() && !isSoftwareRasterizer(renderer))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(log::app(), "scenes drawn by the software renderer (OpenGL: %s, asked in %lld ms)",
           renderer.isEmpty() ? "none" : renderer.constData(), probing.elapsed());
    return true;
}

} // namespace pinora::SceneBackend
