#pragma once

#include <QString>

// How the windows' scenes are drawn. On a machine with a GPU, through OpenGL as Qt chooses.
// Without one, OpenGL itself would be drawn on the processor (Mesa's llvmpipe), for every
// pixel of every frame; Qt Quick's own software renderer is used instead: it repaints only
// what changed (a blink of the mascot's eyes, not the whole window) and maps no software
// OpenGL stack for the life of the process.
namespace pinora::SceneBackend {

// Whether `devices` (normally "/dev") offers a GPU that this user may render with: a DRM
// render node, or the NVIDIA driver's control device. A display-only device (the firmware
// frame buffer's "card0" without a render node) draws nothing itself.
bool hasGPU(const QString& devices = QStringLiteral("/dev"));

// Chooses the software renderer when this machine has no GPU. A choice made in the
// environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands. Call before the first window.
// Returns whether it chose software.
bool chooseForThisMachine();

} // namespace pinora::SceneBackend
