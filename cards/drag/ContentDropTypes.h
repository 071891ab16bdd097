#pragma once

#include "CapturedPasteboardItem.h"
#include "DropItemProvider.h"
#include "Pasteboard.h"
#include "X11SelectionReader.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <memory>

class QMimeData;

// What the content drop target takes from a drop: outside content of a few kinds, never
// one of the program's own card drags, and only once read out of the drop at once.
namespace pinora::ContentDropTypes {

// Image, file URL, URL, text and, when the type registry knows it, the colour type;
// in that order.
const QStringList& acceptedTypes();

// Whether one of the offered MIME formats (or X11 targets) reads as an accepted type.
bool accepts(const QStringList& formats);

// Whether the drop is a drag of one of the program's own cards.
bool carriesCard(const QMimeData* mimeData);

// What a drop's copy may read: the capture's limits, and how long the source may take.
struct ReadLimits {
    qint64 representationLimit = Pasteboard::representationLimit;
    qint64 itemBudget = CapturedPasteboardItem::itemReadBudget;
    // From when the limits are made.
    QDeadlineTimer deadline{SelectionReadTiming{}.readMs};
};

// A copy of what the drop carries, made while the drop is delivered: an X11 drop's data
// can only be asked for until the drop returns. Only the types the capture would keep are
// read, the most telling first and each from its best target, within the capture's
// limits; formats that stand for no type are left out.
std::shared_ptr<QMimeData> snapshot(const QMimeData& mimeData, const ReadLimits& limits = {});

// The providers of a snapshot that offer at least one accepted type, in the drop's order;
// each keeps the snapshot alive for its later loads.
DropItemProviders acceptedProviders(std::shared_ptr<QMimeData> snapshot);

} // namespace pinora::ContentDropTypes
