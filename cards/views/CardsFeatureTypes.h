/*
 * Registers three model types with QML through foreign gadget structs that carry no data. The
 * scroll memory and the frame ledger can be created in QML, while DailyHintModel can only be named
 * there.
 */
#pragma once

#include "CardsScrollMemory.h"
#include "DailyHintModel.h"

#include <QtQml/qqml.h>

// The models of CardsFeature as the views see them.
namespace pinora::CardsFeatureTypes {

struct ScrollMemory {
    Q_GADGET
    QML_FOREIGN(pinora::CardsScrollMemory)
    QML_NAMED_ELEMENT(CardsScrollMemory)
};

struct FrameLedger {
    Q_GADGET
    QML_FOREIGN(pinora::CardFrameLedger)
    QML_NAMED_ELEMENT(CardFrameLedger)
};

struct HintModel {
    Q_GADGET
    QML_FOREIGN(pinora::DailyHintModel)
    QML_NAMED_ELEMENT(DailyHintModel)
    QML_UNCREATABLE("The home screen makes one per window over the program's suites.")
};

} // namespace pinora::CardsFeatureTypes
