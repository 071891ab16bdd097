#pragma once

#include "Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

// Whether the user has placed any of the program's widgets on the desktop.
//
// The widget program keeps one record per configured widget instance in the app-group
// container, so that the main program can ask without talking to it:
//
//   <container>/widgets/<UPPER-UUID>.json    {"kind": "QuickCopyWidget"}
//
// The file name is the instance identifier in upper-case UUID text; the JSON object names
// the instance's widget kind (more members may follow and are ignored). The widget program
// writes the record when the user adds an instance, replacing the file in one step, and
// removes it when the user removes the instance; an instance that is merely not shown
// (the widget program is not running) stays recorded. Other names in the directory,
// unreadable files and records without a kind are not instances.
namespace pinora::WidgetInstallation {

inline const QString directoryName = QStringLiteral("widgets");

struct Instance {
    QUuid id;
    QString kind;

    friend bool operator==(const Instance&, const Instance&) = default;
};

// "<container>/widgets"; nothing without a container.
std::optional<QString> directory();

// For the widget program: keeps the record of an instance, making the directory as
// needed (posix ENOENT without a container). `members` are the program's own settings of
// the instance, written beside the kind (a "kind" among them is ignored).
Status recordInstance(const Instance& instance, const QJsonObject& members = {});
// The whole record of an instance; nothing when it is missing or is no record.
std::optional<QJsonObject> record(const QUuid& id);
// Removing an instance that has no record succeeds.
Status removeInstance(const QUuid& id);

// The recorded instances, in no defined order; none while the directory does not exist.
// A container that cannot be had is posix ENOENT, a directory that cannot be listed the
// listing's error.
Result<QList<Instance>> instances();

// True when at least one widget of any kind is recorded, false when none is; nothing
// when the records cannot be read (logged under "widget").
QCoro::Task<std::optional<bool>> isInstalled();

} // namespace pinora::WidgetInstallation
