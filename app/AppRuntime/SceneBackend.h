#pragma once

#include <QByteArrayView>

// How the windows' scenes are drawn. On a machine with a GPU, through OpenGL as Qt chooses.
// Where OpenGL itself is drawn on the processor (Mesa's llvmpipe on a desktop without a GPU
// driver, a virtual machine, a remote session), through Qt Quick's own software renderer
// instead: it repaints only what changed (a blink of the mascot's eyes, not the whole
// window, every frame) and maps no software OpenGL stack for the life of the process.
namespace pinora::SceneBackend {

// Whether an OpenGL renderer string names one that rasterises on the processor.
bool isSoftwareRasterizer(QByteArrayView renderer);

// Chooses the software renderer when OpenGL is not available or runs on the processor.
// A choice made in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands. Call after
// the application is made and before the first window. Returns whether it chose software.
bool chooseForThisMachine();

} // namespace pinora::SceneBackend
