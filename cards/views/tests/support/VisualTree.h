#pragma once

#include <QQuickItem>
#include <QString>

namespace pinora::testing {

// The item named `name` at or below `root`, found through the visual tree: the cells a
// grid builds have no QObject parent. Falls back to the object tree for a root that is
// not an item.
inline QQuickItem* findItem(QObject* root, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return root ? root->findChild<QQuickItem*>(name) : nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace pinora::testing
