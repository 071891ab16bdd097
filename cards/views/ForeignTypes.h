#pragma once

#include "ContentDrop.h"

#include <QtQml/qqmlregistration.h>

// Types of CardsFeature that the views hand to QML.
namespace pinora {

struct ContentDropForeign {
    Q_GADGET
    QML_FOREIGN(pinora::ContentDrop)
    QML_NAMED_ELEMENT(ContentDrop)
    QML_UNCREATABLE("A ContentDrop comes from a ContentDropTarget's drop")
};

} // namespace pinora
