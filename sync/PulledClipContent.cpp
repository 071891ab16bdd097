/*
 * Obtains the body of a pulled card and puts it where its type needs it. content() sends text-like
 * cards through text(), which returns the string, and the others through files(), which passes the
 * bytes to storeFiles() and leaves the returned string empty. Both take an inline body first and
 * download only without one. The caller asks hasLocalContent() beforehand and passes the answer
 * in, which spares the download of a blob that is already here.
 */
#include "PulledClipContent.h"

#include "ClipCard.h"
#include "ImageUtils.h"
#include "Log.h"
#include "RecordMerge.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pinora {

namespace {

// Invalid sequences become U+FFFD; a body is repaired, never refused.
QString decodeText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

void logDeferral()
{
    qCInfo(log::sync, "text clip content deferred: blob download failed");
}

} // namespace

bool PulledClipContent::hasLocalContent(const ClipDTO& server, ClipType type,
                                        const ClipCard& card) const
{
    // The type must match as well as the blob id: a card that was text and is now an image may
    // name the same blob and still have no files.
    if (!server.blobId || card.blobID() != server.blobId || card.type() != type)
        return false;
    // A text card with the right blob id but no content is one whose download was deferred, so it
    // counts as missing.
    if (RecordMerge::isTextLike(type))
        return !card.content().isEmpty();
    const bool original = m_images.exists(card.id(), BlobKind::original);
    // The original is enough here, since such bytes may yield no thumbnail; an image counts as
    // present only with both files.
    if (type == ClipType::other)
        return original;
    return original && m_images.exists(card.id(), BlobKind::thumbnail);
}

QCoro::Task<QString> PulledClipContent::content(ClipDTO server, QUuid clipID, ClipType type,
                                                bool hasLocalContent,
                                                CancellationToken cancel) const
{
    // A copy of this value: the task does not depend on the caller's instance.
    const PulledClipContent self = *this;
    if (RecordMerge::isTextLike(type)) {
        auto body = self.text(std::move(server), hasLocalContent, cancel);
        QString result = co_await body;
        co_return result;
    }
    auto written = self.files(std::move(server), clipID, hasLocalContent, cancel);
    co_await written;
    co_return QString();
}

QCoro::Task<QString> PulledClipContent::text(ClipDTO server, bool hasLocalContent,
                                             CancellationToken cancel) const
{
    const PulledClipContent self = *this;
    if (server.contentInline)
        co_return decodeText(*server.contentInline);
    // An empty answer does not mean an empty card: when the text is already local,
    // RecordMerge::contentToStore() puts it back in place of this string.
    if (!server.blobId || hasLocalContent)
        co_return QString();
    if (!server.blobUrl) {
        logDeferral();
        co_return QString();
    }
    auto download = self.m_transport->downloadBlob(*server.blobUrl, cancel);
    auto bytes = co_await download;
    // A download of zero bytes is treated like a failed one and logged as a deferral.
    if (!bytes || bytes->isEmpty()) {
        logDeferral();
        co_return QString();
    }
    co_return decodeText(*bytes);
}

QCoro::Task<void> PulledClipContent::files(ClipDTO server, QUuid clipID, bool hasLocalContent,
                                           CancellationToken cancel) const
{
    const PulledClipContent self = *this;
    if (server.contentInline) {
        auto stored = self.storeFiles(*server.contentInline, clipID);
        co_await stored;
        co_return;
    }
    if (hasLocalContent || !server.blobUrl)
        co_return;
    auto download = self.m_transport->downloadBlob(*server.blobUrl, cancel);
    auto bytes = co_await download;
    if (!bytes)
        co_return;
    auto stored = self.storeFiles(std::move(*bytes), clipID);
    co_await stored;
}

QCoro::Task<void> PulledClipContent::storeFiles(QByteArray bytes, QUuid clipID) const
{
    const ImageStore images = m_images;
    // The worker thread gets its own copies and so touches neither this object nor the coroutine
    // frame.
    auto future = QtConcurrent::run([images, bytes = std::move(bytes), clipID] {
        if (!images.exists(clipID, BlobKind::original))
            (void)images.store(bytes, clipID, BlobKind::original);
        // Tested apart from the original, so a lost thumbnail is made again while an existing
        // original stays untouched. A failed write is not reported to the caller.
        if (!images.exists(clipID, BlobKind::thumbnail)) {
            if (const auto thumbnail = ImageUtils::jpegThumbnail(bytes, thumbnailMaxPixelSize))
                (void)images.store(*thumbnail, clipID, BlobKind::thumbnail);
        }
    });
    co_await future;
}

} // namespace pinora
