#pragma once

#include "CancellationToken.h"
#include "CaptureReadError.h"
#include "ClipRepresentation.h"
#include "Result.h"
#include "SharedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pinora {

class Pasteboard;

// One clipboard or dropped item as it was read: every representation that came with
// data, the types left unread on purpose, and what the item stands for.
struct CapturedPasteboardItem {
    QList<ClipRepresentation> representations;
    // Offered types that were not read because they stand for documents, not content.
    QStringList skippedUTIs;
    std::optional<QUrl> url;
    // The colour of a pasteboard colour, as a colour code and as colour JSON.
    std::optional<QString> colorHex;
    std::optional<QByteArray> colorFloat;
    // A dropped file read at once; never set for pasteboard items.
    std::optional<Result<QByteArray, SharedFile::BoundedReadFailure>> fileContents;

    // Items beyond this many are not looked at.
    static constexpr int maxItems = 50;
    // Each type is read up to the pasteboard's representation limit (the largest card);
    // over all the types of one item, and of one capture, reading stops at these totals,
    // well above what a card keeps, so an owner offering many large types cannot fill
    // memory.
    static constexpr qint64 itemReadBudget = 67'108'864;
    static constexpr qint64 captureReadBudget = 134'217'728;

    CapturedPasteboardItem() = default;
    // A record of these representations; `sourceURL` is where a drop came from.
    CapturedPasteboardItem(QList<ClipRepresentation> representations,
                           std::optional<QUrl> sourceURL);

    QStringList representationUTIs() const;
    // The local file the record stands for, if any.
    std::optional<QUrl> fileURL() const;

    // Without TIFF when a better image format is offered beside it.
    static QStringList preferredTypes(const QStringList& utis);
    // Document-like types of kind other, unless the item is a colour, image or rich text.
    static QStringList skippedTypes(const QStringList& utis);
    struct Partition {
        QStringList toRead;
        QStringList skipped;
    };
    static Partition partitionTypes(const QStringList& utis);
    // The types capture reads of an item offering `utis`, the most telling first.
    static QStringList readingOrder(const QStringList& utis);

    // The URL written in a file-URL representation, else in a URL representation.
    static std::optional<QUrl> representedURL(const QList<ClipRepresentation>& representations);

    // What capture reads: a number of items and, per item, its types, the data of one
    // type up to a number of bytes (as the pasteboard answers it: more is tooLarge) and
    // where it came from.
    struct Source {
        int count = 0;
        std::function<QStringList(int item)> types;
        std::function<QCoro::Task<Result<QByteArray>>(int item, const QString& uti, qint64 limit)>
            data;
        std::function<std::optional<QUrl>(int item)> url;
    };

    // The records of at most `maxItems` items. Fails with clipboardUnreadable when
    // nothing at all could be read, or when `cancel` fires. A type over its read limit
    // (its own, or what is left of the item's or the capture's budget) is left out
    // unread; only when such a type would have decided the card (nothing of its kind or
    // a more telling one was read) does the capture fail, with imageTooLarge or
    // contentTooLarge.
    static QCoro::Task<Result<QList<CapturedPasteboardItem>, ClipboardCapture::ReadError>>
    capture(Source source, CancellationToken cancel = {});

    static QCoro::Task<Result<QList<CapturedPasteboardItem>, ClipboardCapture::ReadError>>
    readGeneralPasteboard(Pasteboard& pasteboard, CancellationToken cancel = {});
};

} // namespace pinora
