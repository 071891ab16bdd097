#pragma once

#include "ClipQueries.h"
#include "Result.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace pinora {

// One choice of the widget's folder configuration: a folder, or "Automatic" (no pin, the
// widget's own selection decides).
struct WidgetFolderOption {
    QUuid id;
    QString name;

    // The all-zero identifier of the automatic choice.
    static QUuid automaticID() { return QUuid(); }
    // Named from the string table each time, so it follows the table in use.
    static WidgetFolderOption automatic();
    bool isAutomatic() const { return id == automaticID(); }

    friend bool operator==(const WidgetFolderOption&, const WidgetFolderOption&) = default;
};

// The choices of the configuration and how stored choices read back. Neither ever fails:
// an unreadable store shrinks what is offered instead.
namespace WidgetFolderOptions {

using FolderReader = std::function<Result<QList<FolderSummary>>()>;

// "Automatic", then every listed folder in the reader's order (none when it fails).
QList<WidgetFolderOption> suggested(const FolderReader& readFolders);

// The options for stored identifiers: "Automatic" once when asked for, then the listed
// folders among `ids` in the reader's order; ids naming no listed folder are dropped.
// When the reader fails the ids are kept, in the given order, under the generic name.
// The reader is not called when only the automatic choice is asked for.
QList<WidgetFolderOption> resolve(const QList<QUuid>& ids, const FolderReader& readFolders);

} // namespace WidgetFolderOptions
} // namespace pinora
