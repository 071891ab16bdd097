#pragma once

#include "DropItemProvider.h"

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

// A copy of what the drop carries, made while the drop is delivered: an X11 drop's data
// can only be asked for until the drop returns. Of several targets for one type only the
// best is read; formats that stand for no type are left out.
std::shared_ptr<QMimeData> snapshot(const QMimeData& mimeData);

// The providers of a snapshot that offer at least one accepted type, in the drop's order;
// each keeps the snapshot alive for its later loads.
DropItemProviders acceptedProviders(std::shared_ptr<QMimeData> snapshot);

} // namespace pinora::ContentDropTypes
