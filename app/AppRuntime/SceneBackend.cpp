#include "SceneBackend.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>

#include <unistd.h>

namespace pinora::SceneBackend {

namespace {

bool usable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

} // namespace

bool hasGPU(const QString& devices)
{
    // Asking OpenGL itself which renderer it has costs a context, hundreds of milliseconds
    // of start-up with llvmpipe; the devices tell as much.
    const QDir dri(devices + QStringLiteral("/dri"));
    const QStringList renderNodes =
        dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& node : renderNodes) {
        if (usable(dri.filePath(node)))
            return true;
    }
    return usable(devices + QStringLiteral("/nvidiactl"));
}

bool chooseForThisMachine()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    if (hasGPU())
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(log::app(), "no GPU: scenes drawn by the software renderer");
    return true;
}

} // namespace pinora::SceneBackend
