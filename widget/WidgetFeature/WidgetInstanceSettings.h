#pragma once

#include "Result.h"
#include "WidgetFamily.h"

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QUuid>

#include <optional>

namespace pinora {

// What the user chose for one placed widget: its family, the folder it pins (none for the
// automatic choice) and where it sits on the desktop. Kept in the instance's record in the
// shared container, beside the kind that the main program's installation check reads:
//   {"kind": "QuickCopyWidget", "family": "medium", "folderID": "<UUID>",
//    "x": 40, "y": 60, "width": 364, "height": 170}
// Members this version does not know (written by a later one) go back into the record as
// they were on every save.
struct WidgetInstanceSettings {
    QUuid id;
    WidgetFamily family = WidgetFamily::small;
    std::optional<QUuid> pinnedFolderID;
    std::optional<QPoint> position;
    QJsonObject otherMembers;

    static WidgetInstanceSettings make(WidgetFamily family);

    QJsonObject toJson() const;
    // Members that are missing or malformed take their defaults: a small widget with no
    // pin, placed where the window manager puts it.
    static WidgetInstanceSettings fromJson(const QUuid& id, const QJsonObject& record);

    // Every recorded instance of the widget's kind.
    static Result<QList<WidgetInstanceSettings>> loadAll();
    Status save() const;
    Status remove() const;

    friend bool operator==(const WidgetInstanceSettings&, const WidgetInstanceSettings&) = default;
};

} // namespace pinora
