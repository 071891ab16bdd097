#pragma once

#include "CancellationToken.h"
#include "PasteboardItem.h"
#include "Result.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace pinora {

namespace PasteboardError {
inline const QString domain = QStringLiteral("pasteboard");
enum Code : qint64 {
    // The offer is larger than the reader's limit; it was not read.
    tooLarge = 1,
    // The type is not offered, or the owner answered with nothing.
    noData = 2,
    // The owner did not answer in time.
    timedOut = 3,
    // No clipboard to talk to (no X server).
    unavailable = 4,
    // The clipboard changed since its types were listed.
    changed = 5,
    // The caller gave up on the read.
    cancelled = 6,
};
Error make(Code code, const QString& message);
} // namespace PasteboardError

// The general pasteboard: a list of items, each with representations keyed by type
// identifier, and a change count.
//
// The change count is Pinora's own: clearing bumps it at once, and so does every change
// made by another program. Reads are asynchronous, so a slow owner never holds up the
// caller's thread, bounded per representation, and stop early when their token fires.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    // Outside data is read up to this many bytes per representation.
    static constexpr qint64 representationLimit = 26'214'400;

    using QObject::QObject;

    virtual qint64 changeCount() const = 0;

    // The types of every item, in the order the items and their types are offered.
    virtual QCoro::Task<Result<QList<QStringList>>> itemTypes(CancellationToken cancel = {}) = 0;

    // The bytes of `type` of item `item` (as listed by the last `itemTypes`). More than
    // `limit` bytes: tooLarge, without holding the whole offer in memory.
    virtual QCoro::Task<Result<QByteArray>> data(int item, QString type,
                                                 qint64 limit = representationLimit,
                                                 CancellationToken cancel = {}) = 0;

    // Empties the pasteboard and takes it over; returns the change count after clearing.
    virtual qint64 clearContents() = 0;

    // Adds the items after those written since the last clear. Whether they were taken.
    virtual bool writeItems(const QList<PasteboardItem>& items) = 0;

signals:
    void changeCountChanged(qint64 changeCount);
};

} // namespace pinora
