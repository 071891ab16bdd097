#pragma once

#include "Result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace pinora {

class Pasteboard;

// What the desktop offers in place of a share sheet, for a card's share file (made by
// CardCopyFeedback::prepareShareFile): export to a chosen path, open with the default
// application, show in the file manager, or put the file on the clipboard.
namespace CardShareActions {

// Copies the share file to `destination`, replacing what is there in one step.
Status exportTo(const QString& shareFile, const QString& destination);

// Never for programs, scripts or desktop entries.
Status openWithDefaultApplication(const QString& shareFile);

QCoro::Task<Status> showInFolder(QString shareFile);

// The file as a file URL (a text/uri-list for other programs); whether it was written.
bool copyFile(const QString& shareFile, Pasteboard& pasteboard);

} // namespace CardShareActions
} // namespace pinora
