/*
 * Puts a card on the clipboard, reads the text in its picture, writes it out for sharing or copies
 * it into a folder. The clipboard and share operations open with reset or begin, which issue a new
 * token, and after their waits check that this object, the card and the token still hold. finish
 * shows the outcome and times its removal, while FeedbackExit removes leftover progress. The
 * clipboard routes end in writeMade, which refuses to overwrite a newer clipboard. copyToFolder
 * stands apart: it takes no token, shows nothing and reports through its result.
 */
#include "CardCopyFeedback.h"

#include "BackgroundWork.h"
#include "CardAssets.h"
#include "CardCopyItem.h"
#include "CardCopyOut.h"
#include "CardFileShare.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipQueries.h"
#include "Folder.h"
#include "L10n.h"
#include "LeaseWait.h"
#include "Log.h"
#include "LogFormat.h"
#include "ModelContext.h"
#include "PersistenceError.h"
#include "TextHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTimer>

namespace pinora {

// Whatever way an operation leaves, progress that no final kind replaced goes away, and
// a recognition it started is let go of, unless a newer operation owns the feedback.
struct FeedbackExit {
    // Becomes null when the feedback object is destroyed during a wait, which the destructor below
    // must notice before touching any member.
    QPointer<CardCopyFeedback> self;
    CardCopyFeedback::Kind progress;
    qint64 token;
    bool releasesRecognition = false;

    ~FeedbackExit()
    {
        if (!self)
            return;
        // With a newer token, m_recognition may already belong to the operation that replaced this
        // one, so it is left alone.
        if (releasesRecognition && self->m_token == token)
            self->m_recognition.reset();
        // After finish the kind is no longer the progress kind, so a final message survives this
        // call and stays until its timer fires.
        self->clearIfStill(progress, token);
    }
};

namespace {

QString loadingKey(ClipType type)
{
    return type == ClipType::image ? QStringLiteral("toast.imageLoading")
                                   : QStringLiteral("toast.contentLoading");
}

} // namespace

// The default timer takes this object as its context, so Qt drops a pending clear when the
// feedback is destroyed.
CardCopyFeedback::CardCopyFeedback(Pasteboard& pasteboard, CardAssets& assets,
                                   ImageTextRecognition::Recognizer recognizer, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_assets(assets),
      m_recognize(std::move(recognizer)),
      m_clearTimer([](int ms, QObject* owner, std::function<void()> done) {
          QTimer::singleShot(ms, owner, std::move(done));
      })
{
}

// A replacement may call the closure at any later time: the closure checks for itself that the
// object lives and that its token is still current.
void CardCopyFeedback::setClearTimer(ClearTimer timer)
{
    m_clearTimer = std::move(timer);
}

CardCopyFeedback::~CardCopyFeedback()
{
    // A recognition still running belongs to nobody once the window is gone.
    if (m_recognition)
        m_recognition->cancel();
}

// The three loading kinds share one text chosen by card type: an image gives toast.imageLoading,
// any other type toast.contentLoading. The remaining kinds ignore the type.
QString CardCopyFeedback::messageKey(Kind kind, ClipType type)
{
    switch (kind) {
    case Kind::copied:
        return QStringLiteral("common.copied");
    case Kind::downloading:
    case Kind::imageLoading:
    case Kind::preparingShare:
        return loadingKey(type);
    case Kind::textDownloading:
        return QStringLiteral("toast.textDownloading");
    case Kind::recognizingText:
        return QStringLiteral("card.imageText.recognizing");
    case Kind::noTextFound:
        return QStringLiteral("card.imageText.empty");
    case Kind::textRecognitionFailed:
        return QStringLiteral("card.imageText.failed");
    case Kind::copyFailed:
        return QStringLiteral("toast.copyFailed");
    case Kind::shareFailed:
        return QStringLiteral("card.share.failed");
    case Kind::clipboardChanged:
        return QStringLiteral("toast.copyOvertaken");
    }
    return {};
}

// Messages that tell of a failure, an overtaken copy or text that is not there stay for 3000 ms,
// the rest for 1400 ms. The delay matters only for kinds passed to finish, since progress started
// by begin has no timer.
int CardCopyFeedback::clearDelayMs(Kind kind)
{
    switch (kind) {
    case Kind::textDownloading:
    case Kind::noTextFound:
    case Kind::textRecognitionFailed:
    case Kind::copyFailed:
    case Kind::shareFailed:
    case Kind::clipboardChanged:
        return 3000;
    default:
        return 1400;
    }
}

QString CardCopyFeedback::message() const
{
    if (!m_kind)
        return {};
    return l10n::text(messageKey(*m_kind, m_kindType.value_or(ClipType::text)));
}

// Feedback belongs to one card at a time, so any other card gets nothing. The null check keeps a
// null id from matching the cleared state, in which m_cardID is null too.
std::optional<CardCopyFeedback::Kind> CardCopyFeedback::kindForCard(const QUuid& cardID) const
{
    if (m_cardID.isNull() || m_cardID != cardID)
        return std::nullopt;
    return m_kind;
}

// Signals only a real change. m_kindType is not compared or set here, so callers set it first;
// otherwise a listener reading message() on the signal would get the text for the previous card's
// type.
void CardCopyFeedback::show(const QUuid& cardID, std::optional<Kind> kind)
{
    if (m_cardID == cardID && m_kind == kind)
        return;
    m_cardID = cardID;
    m_kind = kind;
    emit feedbackChanged();
}

void CardCopyFeedback::announce(Kind kind, ClipType type)
{
    const QString text = l10n::text(messageKey(kind, type));
    if (!text.isEmpty())
        emit announced(text);
}

// Ends whatever operation is under way by making its token stale. If a copy holds token 7 and a
// second one starts, the counter moves to 8, and the first one's later finish and clearIfStill
// calls find 7 != 8 and do nothing. A running recognition is also cancelled, as its result would
// have no use.
qint64 CardCopyFeedback::reset()
{
    if (m_recognition) {
        m_recognition->cancel();
        m_recognition.reset();
    }
    ++m_token;
    show({}, std::nullopt);
    return m_token;
}

qint64 CardCopyFeedback::begin(const ClipCard& card, Kind progress)
{
    const qint64 token = reset();
    m_kindType = card.type();
    show(card.id(), progress);
    announce(progress, card.type());
    return token;
}

// Must be asked again after every wait that can let another operation start or the card be
// deleted. It reads a member, so callers test their QPointer first.
bool CardCopyFeedback::isCurrent(qint64 token, const AwaitedCard& card) const
{
    return m_token == token && !card.isGone();
}

// Does nothing for a superseded operation or a card that has gone; in the latter case FeedbackExit
// then takes the progress away. The token is not advanced here, so it stays valid until the next
// reset.
void CardCopyFeedback::finish(Kind kind, const AwaitedCard& card, qint64 token)
{
    if (!isCurrent(token, card))
        return;
    m_kindType = card.type();
    show(card.id(), kind);
    announce(kind, card.type());
    // The token keeps an old timer from wiping newer feedback. Say token 7 finishes as copied and
    // a new copy takes token 8 after 1000 ms: at 1400 ms the first timer fires, sees 8 and leaves
    // the display alone.
    m_clearTimer(clearDelayMs(kind), this, [self = QPointer<CardCopyFeedback>(this), token] {
        if (self && self->m_token == token)
            self->show({}, std::nullopt);
    });
}

void CardCopyFeedback::clearIfStill(Kind progress, qint64 token)
{
    if (m_token == token && m_kind == progress)
        show({}, std::nullopt);
}

QCoro::Task<CardCopyFeedback::CopyResult> CardCopyFeedback::copy(std::shared_ptr<ClipCard> card)
{
    if (!card || !card->isAttached())
        co_return CopyResult::abandoned;
    const AwaitedCard awaited(card);
    // Progress is shown only if something has to be brought here: awaited content, or a blob whose
    // original file is absent. Otherwise reset just clears the old message, and the exit guard
    // finds no progress to remove.
    const bool mustWait =
        card->isAwaitingContent() || (card->hasBinaryContent() && card->blobID() &&
                                      !m_assets.store().exists(card->id(), BlobKind::original));
    const qint64 token = mustWait ? begin(*card, Kind::downloading) : reset();
    // Taken before the first wait, so that writeMade can notice any clipboard change made while
    // the content was loading.
    const qint64 countBefore = ClipboardService::changeCount(m_pasteboard);
    QPointer<CardCopyFeedback> self(this);
    FeedbackExit exit{self, Kind::downloading, token};
    // The assets and the pasteboard outlive every window's feedback.
    CardAssets& assets = m_assets;

    auto loading = assets.loadDeferredText(card);
    const bool loaded = co_await loading;
    if (!self)
        co_return CopyResult::abandoned;
    if (!loaded) {
        // Worked out before finish, because its signals run listeners that may start another
        // operation and so change the answer.
        const bool current = isCurrent(token, awaited);
        finish(Kind::textDownloading, awaited, token);
        co_return current ? CopyResult::notReady : CopyResult::abandoned;
    }
    if (awaited.isGone())
        co_return CopyResult::abandoned;

    std::optional<QByteArray> bytes;
    if (card->hasBinaryContent()) {
        auto reading = assets.originalData(card);
        bytes = co_await reading;
        if (!self)
            co_return CopyResult::abandoned;
        if (!bytes) {
            const bool current = isCurrent(token, awaited);
            finish(Kind::imageLoading, awaited, token);
            co_return current ? CopyResult::notReady : CopyResult::abandoned;
        }
    }
    // Covers the text and the binary route alike, before the costly making of the item: a newer
    // operation or a deleted card ends this one without a message.
    if (!isCurrent(token, awaited))
        co_return CopyResult::abandoned;
    // A body of many megabytes is read and made ready on the thread pool.
    auto making = CardCopyItem::made(card, bytes);
    const std::optional<PasteboardWriter::Item> item = co_await making;
    if (!self || !isCurrent(token, awaited))
        co_return CopyResult::abandoned;
    // A missing item is passed on as an empty one, which leaves the outcome to writeItem.
    // copyPlainText instead stops at an empty item and reports that no text was found.
    co_return writeMade(item.value_or(PasteboardWriter::Item()), *card, countBefore, awaited,
                        token);
}

QCoro::Task<bool> CardCopyFeedback::copyPlainText(std::shared_ptr<ClipCard> card)
{
    if (!card || !card->isAttached() || !supportsCopyAsPlainText(card->type()))
        co_return false;
    const AwaitedCard awaited(card);
    const bool mustWait = card->isAwaitingContent();
    const qint64 token = mustWait ? begin(*card, Kind::downloading) : reset();
    const qint64 countBefore = ClipboardService::changeCount(m_pasteboard);
    QPointer<CardCopyFeedback> self(this);
    FeedbackExit exit{self, Kind::downloading, token};
    // Content already here skips the loading step altogether; the thread pool work below is still
    // awaited, so the checks after it apply in both cases.
    if (mustWait) {
        auto loading = m_assets.loadDeferredText(card);
        const bool loaded = co_await loading;
        if (!self)
            co_return false;
        if (!loaded) {
            finish(Kind::textDownloading, awaited, token);
            co_return false;
        }
        if (!isCurrent(token, awaited))
            co_return false;
    }
    // A rich text body of many megabytes takes long to read, reduce and encode: all of it
    // happens on the thread pool, and the window only hands the bytes to the clipboard.
    auto making = CardCopyItem::plainText(card);
    const std::optional<PasteboardWriter::Item> item = co_await making;
    if (!self || !isCurrent(token, awaited))
        co_return false;
    if (!item || item->isEmpty()) {
        finish(Kind::noTextFound, awaited, token);
        co_return false;
    }
    co_return writeMade(*item, *card, countBefore, awaited, token) == CopyResult::copied;
}

CardCopyFeedback::CopyResult CardCopyFeedback::writeMade(const PasteboardWriter::Item& item,
                                                         ClipCard& card, qint64 countBefore,
                                                         const AwaitedCard& awaited, qint64 token)
{
    // Someone copied something else while we waited: their copy wins.
    if (ClipboardService::changeCount(m_pasteboard) != countBefore) {
        finish(Kind::clipboardChanged, awaited, token);
        return CopyResult::clipboardChanged;
    }
    if (!ClipboardService::writeItem(item, m_pasteboard)) {
        finish(Kind::copyFailed, awaited, token);
        return CopyResult::failed;
    }
    // Reached only after a successful write, so a failed or overtaken copy does not count as a use
    // of the card.
    card.markUsed(QDateTime::currentDateTimeUtc());
    finish(Kind::copied, awaited, token);
    return CopyResult::copied;
}

QCoro::Task<bool> CardCopyFeedback::copyImageText(std::shared_ptr<ClipCard> card)
{
    if (!card || !card->isAttached() || card->type() != ClipType::image)
        co_return false;
    const AwaitedCard awaited(card);
    const qint64 token = begin(*card, Kind::recognizingText);
    const qint64 countBefore = ClipboardService::changeCount(m_pasteboard);
    QPointer<CardCopyFeedback> self(this);
    // The last argument makes the guard release m_recognition on every way out, provided this
    // operation still holds the current token.
    FeedbackExit exit{self, Kind::recognizingText, token, true};

    auto reading = m_assets.originalData(card);
    std::optional<QByteArray> bytes = co_await reading;
    if (!self)
        co_return false;
    if (!bytes) {
        finish(Kind::imageLoading, awaited, token);
        co_return false;
    }
    if (!isCurrent(token, awaited))
        co_return false;

    // An empty recogniser is allowed at construction and ends here as a failed recognition, since
    // calling an empty function would throw.
    if (!m_recognize) {
        finish(Kind::textRecognitionFailed, awaited, token);
        co_return false;
    }
    // Kept as a member so that reset and the destructor can cancel the recognition from outside
    // this coroutine while it is suspended below.
    m_recognition.emplace();
    // The recogniser's closure must outlive its coroutine, also when the window goes first.
    const ImageTextRecognition::Recognizer recognize = m_recognize;
    auto recognizing = recognize(std::move(*bytes), m_recognition->token());
    ImageTextRecognition::Outcome outcome = co_await recognizing;
    if (!self)
        co_return false;
    if (!outcome) {
        // A cancelled recognition gets no message: cancelling comes from a newer operation or the
        // end of this object, and neither wants an error shown for the old request.
        if (outcome.error() != ImageTextRecognition::Failure::cancelled)
            finish(Kind::textRecognitionFailed, awaited, token);
        co_return false;
    }
    if (!isCurrent(token, awaited))
        co_return false;
    if (!containsNonWhitespace(*outcome)) {
        finish(Kind::noTextFound, awaited, token);
        co_return false;
    }
    const PasteboardWriter::Item item = ClipboardService::plainTextItem(*outcome);
    co_return writeMade(item, *card, countBefore, awaited, token) == CopyResult::copied;
}

QCoro::Task<std::optional<QString>>
CardCopyFeedback::prepareShareFile(std::shared_ptr<ClipCard> card, QString root)
{
    if (!card || !card->isAttached() || !card->hasBinaryContent())
        co_return std::nullopt;
    const bool local = m_assets.store().exists(card->id(), BlobKind::original);
    // With the original on disk no progress appears. Otherwise the progress goes away through the
    // exit guard on success too, since this method has no final kind for a finished share file.
    const qint64 token = local ? reset() : begin(*card, Kind::preparingShare);
    QPointer<CardCopyFeedback> self(this);
    FeedbackExit exit{self, Kind::preparingShare, token};
    const AwaitedCard awaited(card);
    const CardFileShare share(*card);

    auto reading = m_assets.originalData(card);
    std::optional<QByteArray> bytes = co_await reading;
    if (!self)
        co_return std::nullopt;
    if (!bytes) {
        if (isCurrent(token, awaited)) {
            qCWarning(log::share) << "Image share aborted: the original image is unavailable";
            finish(Kind::shareFailed, awaited, token);
        }
        co_return std::nullopt;
    }
    if (!isCurrent(token, awaited))
        co_return std::nullopt;

    // The closure owns its share description, bytes and root, and does not capture the card, so
    // the background thread never touches the model object.
    auto writing = ClipboardCapture::inBackground(
        [share, bytes = std::move(*bytes), root] { return share.write(bytes, root); });
    Result<QString> written = co_await writing;
    if (!self)
        co_return std::nullopt;
    if (!written) {
        if (isCurrent(token, awaited)) {
            qCWarning(log::share).noquote()
                << QStringLiteral("Image share aborted: couldn't write the share file [%1]")
                       .arg(LogFormat::errorText(written.error()));
            finish(Kind::shareFailed, awaited, token);
        }
        co_return std::nullopt;
    }
    // The card was deleted while its file was being written, so the file is removed again instead
    // of being handed out.
    if (awaited.isGone()) {
        QFile::remove(*written);
        co_return std::nullopt;
    }
    if (m_token != token)
        co_return std::nullopt;
    co_return *written;
}

namespace {

// Asked again after the waits for content, because the target folder may be deleted while they
// run.
bool isLiveFolder(const Folder& folder)
{
    return folder.isAttached() && !folder.deletedAt();
}

// The copy's text, type identifier and representations from the original.
void fillCopy(ClipCard& copy, const ClipCard& original, const std::shared_ptr<Folder>& folder)
{
    copy.setTitle(original.title());
    copy.setContent(original.content());
    copy.setFolderID(folder->id());
    copy.setFolder(folder);
    copy.setCanonicalUTI(original.canonicalUTI());
    copy.setRepresentationsData(original.representationsData());
    copy.refreshPreview();
}

// The blob files already written for the copy of an image or file card.
struct CopiedBlob {
    // Both the id of the files and the id that the saved copy must take; if they differed, the
    // copy would not find its files.
    QUuid id;
    qint64 byteSize = 0;
};

// The copy of a card, made and saved apart from the window from what the store holds: a
// body may run to many megabytes, and the store may be busy for a while. The copy of an
// image or file card takes the id of the blob files written for it.
QCoro::Task<CardCopyFeedback::FolderCopyResult>
saveCopyApart(QUuid cardID, QUuid folderID, ModelContext& context, std::optional<CopiedBlob> blob)
{
    using FolderCopyResult = CardCopyFeedback::FolderCopyResult;
    using Result = FolderCopyResult::Outcome;
    // Shared between the write closure and this coroutine. It lets a missing card be told apart
    // from other failed saves, which all come back as an error status.
    auto gone = std::make_shared<bool>(false);
    auto saving =
        userWriteApart(nullptr, context, [cardID, folderID, blob, gone](ModelContext& own) {
            // Only ids cross into this closure: card and folder are looked up afresh in its own
            // context, so deletions already stored are noticed and no object of the caller's
            // context is used here.
            auto found = ClipQueries::storedCard(own, cardID);
            if (!found)
                return Status(found.error());
            if (!*found || (*found)->deletedAt()) {
                *gone = true;
                return Status(PersistenceError::make(
                    PersistenceError::recordGone, QStringLiteral("the card is no longer stored")));
            }
            const ClipCard& original = **found;
            const std::shared_ptr<Folder> folder = ClipQueries::liveFolder(own, folderID);
            if (!folder)
                return Status(ClipCreation::error(ClipCreation::Failure::missingFolder));
            auto copy =
                ClipCard::make(original.title(), original.content(), original.type(), folder);
            // Without a blob the copy keeps the id it was made with, as a text card does.
            if (blob) {
                copy->setId(blob->id);
                copy->setByteSize(blob->byteSize);
            }
            copy->setCanonicalMime(original.canonicalMime());
            fillCopy(*copy, original, folder);
            return ClipCreation::save(copy, own);
        });
    const Status saved = co_await saving;
    if (*gone)
        co_return FolderCopyResult{Result::cardGone};
    co_return FolderCopyResult{saved ? Result::copied : Result::saveFailed};
}

} // namespace

QCoro::Task<CardCopyFeedback::FolderCopyResult>
CardCopyFeedback::copyToFolder(std::shared_ptr<ClipCard> card, std::shared_ptr<Folder> folder,
                               ModelContext& context, CardAssets& assets)
{
    using Result = FolderCopyResult::Outcome;
    if (!card || !card->isAttached())
        co_return FolderCopyResult{Result::cardGone};
    if (!folder || !isLiveFolder(*folder))
        co_return FolderCopyResult{Result::saveFailed};
    const AwaitedCard awaited(card);
    auto loading = assets.loadDeferredText(card);
    const bool loaded = co_await loading;
    // The order of these checks picks the reason reported: if the card was deleted during a failed
    // load, the result is cardGone and not notReady. The same order is used after the original has
    // been read.
    if (awaited.isGone())
        co_return FolderCopyResult{Result::cardGone};
    if (!isLiveFolder(*folder))
        co_return FolderCopyResult{Result::saveFailed};
    if (!loaded)
        co_return FolderCopyResult{Result::notReady, awaited.type()};

    if (!card->hasBinaryContent()) {
        auto copying = saveCopyApart(card->id(), folder->id(), context, std::nullopt);
        const FolderCopyResult copied = co_await copying;
        co_return awaited.isGone() ? FolderCopyResult{Result::cardGone} : copied;
    }
    auto reading = assets.originalData(card);
    std::optional<QByteArray> bytes = co_await reading;
    if (awaited.isGone())
        co_return FolderCopyResult{Result::cardGone};
    if (!isLiveFolder(*folder))
        co_return FolderCopyResult{Result::saveFailed};
    if (!bytes)
        co_return FolderCopyResult{Result::notReady, awaited.type()};
    auto making =
        assets.createImageCard(std::move(*bytes), card->type(), card->canonicalMime(), folder);
    std::shared_ptr<ClipCard> made = co_await making;
    // No card was made, so there are no files to discard here. The folder is checked once more to
    // tell a failed image save from a target that has vanished.
    if (!made) {
        if (awaited.isGone())
            co_return FolderCopyResult{Result::cardGone};
        co_return FolderCopyResult{isLiveFolder(*folder) ? Result::imageSaveFailed
                                                         : Result::saveFailed};
    }
    // Only the files are kept of the card made for them: the copy itself is made and
    // saved apart, as a text's is.
    const CopiedBlob blob{made->id(), made->byteSize()};
    made.reset();
    FolderCopyResult copied{Result::saveFailed};
    // Making the files was another wait, so both ends are tested before the save. If only the
    // folder has gone, the saveFailed set above stands.
    if (!awaited.isGone() && isLiveFolder(*folder)) {
        auto saving = saveCopyApart(card->id(), folder->id(), context, blob);
        copied = co_await saving;
    } else if (awaited.isGone()) {
        copied = FolderCopyResult{Result::cardGone};
    }
    // The files were written before the card was saved, so any outcome but copied would leave them
    // without an owner. If the folder vanishes before the save, for instance, the result is
    // saveFailed and the files under blob.id are discarded.
    if (copied.outcome != Result::copied) {
        auto discarding = assets.discardStoredImage(blob.id);
        co_await discarding;
    }
    co_return copied;
}

} // namespace pinora
