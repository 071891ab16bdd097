#pragma once

#include "PasteboardItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How Pinora's multi-item pasteboard lies on X11's single selection.
//
// Reading: each type is read from the best target that offers it; a uri-list of several
// entries reads as one item per entry, the first of them carrying the other types.
// Writing: every item goes into one offer; the text of several items is joined line by
// line, their URLs and files become one uri-list, and otherwise the first item to offer
// a format supplies it. The first item with text or HTML leads.
namespace pinora::SelectionLayout {

// Where one type of one item comes from.
struct Slot {
    QString type;
    QString target;
    // For uri-list entries: which entry; -1 reads the target whole.
    int uriIndex = -1;

    friend bool operator==(const Slot&, const Slot&) = default;
};
using ItemSlots = QList<Slot>;

// One slot per type, from its best target, in the order the types are first offered.
// A uri-list yields one slot of type public.url with uriIndex 0.
QList<Slot> slotsForTargets(const QStringList& targets);

// The uri-list target among the slots, or empty.
QString uriListTarget(const QList<Slot>& offered);

// The entries of a uri-list: comments and blank lines left out, CR/LF trimmed.
QStringList parseUriList(const QByteArray& list);

// The items that the slots and the uri-list entries make.
QList<ItemSlots> items(const QList<Slot>& offered, const QStringList& uris);

// One format of the collapsed offer; `data` produces its bytes when a reader asks.
struct OfferedFormat {
    QString format;
    std::function<QByteArray()> data;
};
QList<OfferedFormat> collapse(const QList<PasteboardItem>& items);

} // namespace pinora::SelectionLayout
