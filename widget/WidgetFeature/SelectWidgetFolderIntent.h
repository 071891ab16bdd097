#pragma once

#include <QString>
#include <QUuid>

#include <functional>

namespace pinora {

class DefaultsSuite;

// The switch behind the widget's folder tabs, stepper and pill: it makes the folder the
// widget selection that every unpinned widget shows, then reloads every widget. It is the
// only write the widget program makes to the shared container.
struct SelectWidgetFolderIntent {
    // UUID text; anything else makes the switch do nothing.
    QString folderID;

    SelectWidgetFolderIntent() = default;
    explicit SelectWidgetFolderIntent(const QUuid& folderID);

    // Whether the selection was written (and the reload asked for). The folder is not
    // checked: a selection naming no listed folder makes the next read fall back.
    bool perform(DefaultsSuite& suite, const std::function<void()>& reload) const;
    // On the app-group suite, reloading through the cross-process signal.
    bool perform() const;
};

} // namespace pinora
