/*
 * Registers three C++ types with QML by name through foreign gadget structs that carry no data.
 * All three are uncreatable: QML can name the types and use instances handed to it, and the
 * strings are the messages for an attempt to create one.
 */
#pragma once

#include "CardDragState.h"
#include "CardReorderController.h"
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

struct CardDragStateForeign {
    Q_GADGET
    QML_FOREIGN(pinora::CardDragState)
    QML_NAMED_ELEMENT(CardDragState)
    QML_UNCREATABLE("A grid's CardReorderController holds its CardDragState")
};

struct CardReorderControllerForeign {
    Q_GADGET
    QML_FOREIGN(pinora::CardReorderController)
    QML_NAMED_ELEMENT(CardReorderController)
    QML_UNCREATABLE("A grid makes its CardReorderController over its store")
};

} // namespace pinora
