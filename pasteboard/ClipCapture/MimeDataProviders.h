#pragma once

#include "DropItemProvider.h"

class QMimeData;

// What a drop on a window (a QML DropArea or a widget's drop event) hands over, as
// providers: one per local file in its URL list, in list order, then one for everything
// else it carries. Lists of the dropped files in other formats (another URL list, the
// paths as plain text) only restate the files and are left out, so a dropped file never
// turns into a second card.
//
// Data is read from `mimeData` when a provider loads it; once the object is gone, loads
// give nothing. The file providers need nothing more of it.
namespace pinora::MimeDataProviders {

DropItemProviders fromMimeData(const QMimeData* mimeData);

} // namespace pinora::MimeDataProviders
