#pragma once

#include "Result.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// What stands in for a share sheet on the desktop: opening an exported file with the
// user's default application, and showing it in the file manager. Only files Pinora
// exported itself come here; nothing is ever run.
namespace pinora::DesktopShare {

inline const QString domain = QStringLiteral("desktop_share");
enum Code : qint64 {
    // The file is a program, a script or a desktop entry: opening it could run it.
    runnable = 1,
    // The desktop refused, or no file manager answered.
    refused = 2,
};

// Whether the file may be opened by type: no program, script or desktop entry, by its
// name or by its content, and no execute permission.
bool mayOpenByType(const QString& path);

// Opens the file with the desktop's default application for its type, through `open`
// (xdg-open by way of QDesktopServices when none is given).
using Opener = std::function<bool(const QUrl&)>;
Status openWithDefaultApplication(const QString& path, const Opener& open = {});

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to
// show the file selected in its folder.
QCoro::Task<Status> showInFolder(QString path);

} // namespace pinora::DesktopShare
