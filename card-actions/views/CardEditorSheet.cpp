/*
 * Runs the sheet that edits a stored card, or creates one when m_card is null. The CardEditor
 * holds the snapshot and does the writes; this class derives from that snapshot what the view
 * shows, waits for the store's write lease before a save, loads the preview and deferred text, and
 * handles sharing and export. Loading starts once, after prepare() and, for a stored card, once
 * its snapshot is in. The sheet may be destroyed while a coroutine is suspended, so each one that
 * goes on to use it after a wait checks a QPointer first.
 */
#include "CardEditorSheet.h"

#include "BackgroundWork.h"
#include "CardAssets.h"
#include "CardEdit.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipTypeDisplay.h"
#include "ImageStore.h"
#include "ImageUtils.h"
#include "L10n.h"
#include "ModelContext.h"
#include "StoreWrite.h"
#include "WriteLeaseWait.h"

#include <QFileInfo>

namespace pinora {
namespace {

using ClipboardCapture::inBackground;

// The preview is never the full image: at most this many pixels on its long side.
constexpr int previewPixels = 1200;

// The image a preview shows of `bytes`: reduced to a JPEG first, or the bytes as they are
// when they do not reduce; a null image when they do not decode.
QImage previewOf(const QByteArray& bytes)
{
    // QImage, unlike QPixmap, may be used outside the GUI thread, which matters because
    // loadPreviewImage() runs this in the background.
    const QByteArray shown = ImageUtils::jpegThumbnail(bytes, previewPixels).value_or(bytes);
    QImage image;
    image.loadFromData(shown);
    return image;
}

} // namespace

// Members are initialised in the order the class declares them, so m_card has to be declared
// before m_editor: the editor's initialiser moves from card and could leave nothing to copy.
CardEditorSheet::CardEditorSheet(ModelContext& context, CardAssets& assets,
                                 std::shared_ptr<Folder> folder, std::shared_ptr<ClipCard> card,
                                 QObject* parent)
    : QObject(parent), m_context(context), m_assets(assets), m_card(card),
      m_editor(new CardEditor(context, std::move(folder), std::move(card), this))
{
    connect(m_editor, &CardEditor::fieldsChanged, this, &CardEditorSheet::canSaveChanged);
    // A stored card's snapshot may arrive after prepare(), so loading is tried again here. What
    // can be shared also depends on the snapshot.
    connect(m_editor, &CardEditor::snapshotChanged, this, [this] {
        emit snapshotChanged();
        emit shareChanged();
        startLoading();
    });
    connect(m_editor, &CardEditor::closeRequested, this, &CardEditorSheet::closeRequested);
}

std::chrono::milliseconds CardEditorSheet::editPatience()
{
    return std::chrono::seconds(1);
}

// The attempt count is read as whole seconds, so a creation waits one second for each busy
// attempt.
std::chrono::milliseconds CardEditorSheet::creationPatience()
{
    return std::chrono::seconds(ClipCreation::busyAttempts);
}

std::optional<EditedCard> CardEditorSheet::edited() const
{
    return m_editor->edited();
}

QString CardEditorSheet::sheetTitle() const
{
    return l10n::text(m_card ? QStringLiteral("editor.title.edit")
                             : QStringLiteral("editor.title.new"));
}

// The order of the checks decides overlaps: an image that is still awaiting content shows the
// image preview, not the download row. Without a snapshot, a stored card is still opening, while a
// new one can be typed into at once.
CardEditorSheet::ContentArea CardEditorSheet::contentArea() const
{
    const std::optional<EditedCard>& shown = m_editor->edited();
    if (!shown)
        return m_card ? ContentArea::Opening : ContentArea::TextEditor;
    if (shown->hasEditableContent())
        return m_editor->contentEditsHere() ? ContentArea::TextEditor : ContentArea::LongText;
    if (shown->type == ClipType::image)
        return ContentArea::ImagePreview;
    if (shown->isAwaitingContent)
        return ContentArea::DownloadRow;
    return ContentArea::LockedText;
}

QString CardEditorSheet::lockedText() const
{
    const std::optional<EditedCard>& shown = m_editor->edited();
    if (!shown)
        return {};
    // The card's own text, shown as it stands and never looked up as a key.
    if (shown->hasEditableContent())
        return m_editor->contentEditsHere() ? QString() : m_editor->contentPreview();
    return shown->lockedContent.value_or(l10n::text(QStringLiteral("editor.contentLocked")));
}

QString CardEditorSheet::note() const
{
    const std::optional<EditedCard>& shown = m_editor->edited();
    if (!shown)
        return {};
    if (shown->hasEditableContent())
        return m_editor->contentEditsHere() ? QString()
                                            : l10n::text(QStringLiteral("editor.contentTooLong"));
    if (shown->isAwaitingContent)
        return l10n::text(QStringLiteral("editor.contentDownloadingNote"));
    // A format name stored in the snapshot wins over the general label of the card's type.
    const QString format = shown->formatName.value_or(ClipTypeDisplay::label(shown->type));
    return l10n::format(QStringLiteral("editor.titleOnlyNote %@"), {format});
}

void CardEditorSheet::setSaving(bool on)
{
    if (m_isSaving == on)
        return;
    m_isSaving = on;
    emit isSavingChanged();
    emit canSaveChanged();
}

void CardEditorSheet::setDownloadingContent(bool on)
{
    if (m_downloadingContent == on)
        return;
    m_downloadingContent = on;
    emit downloadingContentChanged();
}

void CardEditorSheet::prepare()
{
    // Set before the editor prepares, so that a snapshotChanged raised during that call can
    // already start the loads. The call at the end covers the case where none was raised, and
    // m_loadStarted turns whichever comes second into a no-op.
    m_prepared = true;
    m_editor->prepare();
    startLoading();
}

void CardEditorSheet::startLoading()
{
    // The loads go by the snapshot: a stored card's start once it is in.
    if (!m_prepared || m_loadStarted || (m_card && !m_editor->edited()))
        return;
    m_loadStarted = true;
    // Dropped at once: the load finishes on its own and checks that the sheet still
    // exists after every wait.
    loadContent();
}

void CardEditorSheet::save()
{
    // The step captures this without a guard; underWriteLease() runs it only after checking that
    // the sheet still exists.
    startSave([this] { m_editor->save(); }, m_card ? editPatience() : creationPatience());
}

void CardEditorSheet::saveAsNew()
{
    startSave([this] { m_editor->saveAsNew(); }, creationPatience());
}

void CardEditorSheet::discard()
{
    m_editor->discard();
}

// A second request is dropped while one is waiting or writing. The flag goes up before the
// coroutine is called because a QCoro task starts running at once: if it finished without
// suspending, setting the flag afterwards would leave the sheet saving for good.
void CardEditorSheet::startSave(std::function<void()> step, std::chrono::milliseconds patience)
{
    if (m_isSaving)
        return;
    setSaving(true);
    underWriteLease(std::move(step), patience);
}

QCoro::Task<void> CardEditorSheet::underWriteLease(std::function<void()> step,
                                                   std::chrono::milliseconds patience)
{
    QPointer<CardEditorSheet> self(this);
    const ModelConfiguration configuration = m_context.configuration();
    // The window goes on while the save waits in line; the writes then run here, where
    // the context lives, under the lease, so that those inside do not line up again.
    auto waiting = waitForWriteLease(configuration, patience);
    Result<StoreLease> lease = co_await waiting;
    if (!self)
        co_return;
    // No lease within the patience means the step never runs; the editor is told of the failure
    // and the sheet can be saved again.
    if (!lease) {
        setSaving(false);
        m_editor->setSaveFailed(true);
        co_return;
    }
    // The step may make the editor request closing, and the sheet may be gone when this returns,
    // hence the second check of self.
    StoreWrite::withLease(configuration, std::move(*lease), step);
    if (self)
        setSaving(false);
}

// ---- sharing ------------------------------------------------------------------------------

void CardEditorSheet::setSharing(CardShareActions::Services services)
{
    m_sharing = std::move(services);
    emit shareChanged();
}

bool CardEditorSheet::canShare() const
{
    // Whether a text has anything to share is known from its snapshot, once it is in.
    const std::optional<EditedCard>& shown = m_editor->edited();
    // The order matters: m_card and the snapshot are tested before anything is read through them,
    // and the card must be live before its type and preview text are used.
    if (!m_sharing || m_isSharing || !m_card || !shown || !isLiveCard(*m_card))
        return false;
    const CardShareActions::Facts facts{m_card->type(), m_card->previewText(),
                                        shown->content.isEmpty(),
                                        m_assets.store().exists(m_card->id(), BlobKind::original)};
    return CardShareActions::formOf(facts).has_value();
}

void CardEditorSheet::setShareProblem(const QString& key)
{
    if (m_shareProblem == key)
        return;
    m_shareProblem = key;
    emit shareChanged();
}

void CardEditorSheet::setSharingBusy(bool on)
{
    if (m_isSharing == on)
        return;
    m_isSharing = on;
    emit shareChanged();
}

void CardEditorSheet::share(const QString& how)
{
    const auto way = CardShareActions::wayNamed(how);
    if (way && canShare())
        shareCard(*way);
}

QCoro::Task<void> CardEditorSheet::shareCard(CardShareActions::Way way)
{
    QPointer<CardEditorSheet> self(this);
    // While this is set canShare() is false, so a second share() call is ignored until the first
    // has ended.
    setSharingBusy(true);
    auto sharing = CardShareActions::share(m_card, way, *m_sharing);
    const CardShareActions::Outcome outcome = co_await sharing;
    if (!self)
        co_return;
    // Cleared before the outcome is announced, so a handler of exportReady finds the sheet free to
    // share again. A file takes precedence over a problem if an outcome carries both.
    setSharingBusy(false);
    // The card lies under the sheet, so what its feedback shows is told here too.
    if (outcome.exportFile)
        emit exportReady(*outcome.exportFile, QFileInfo(*outcome.exportFile).fileName());
    else if (!outcome.problem.isEmpty())
        setShareProblem(outcome.problem);
}

void CardEditorSheet::exportShare(const QString& shareFile, const QUrl& destination,
                                  const QUrl& folder, bool replace)
{
    exportTo(shareFile, destination, folder, replace);
}

// The arguments are taken by value because they are needed again after the wait. An empty failure
// means success. A destination that already exists is put as a question, with the same arguments
// handed back so that exportShare() can be called again with replace set.
QCoro::Task<void> CardEditorSheet::exportTo(QString shareFile, QUrl destination, QUrl folder,
                                            bool replace)
{
    using CardShareActions::Existing;
    QPointer<CardEditorSheet> self(this);
    auto exporting = CardShareActions::exportToPlace(shareFile, destination, folder,
                                                     replace ? Existing::replace : Existing::keep);
    const QString failure = co_await exporting;
    if (!self || failure.isEmpty())
        co_return;
    if (failure == QLatin1String(CardShareActions::existsProblem))
        emit exportWouldReplace(shareFile, destination, folder,
                                CardShareActions::destinationName(destination, folder));
    else
        setShareProblem(failure);
}

// One after the other: the text download begins only when the preview attempt has ended, whether
// or not it found an image.
QCoro::Task<void> CardEditorSheet::loadContent()
{
    QPointer<CardEditorSheet> self(this);
    auto preview = loadPreviewImage();
    co_await preview;
    if (!self)
        co_return;
    auto download = downloadContent();
    co_await download;
}

// Tries the stored original, then the original from m_assets if the card still exists, and last
// the stored thumbnail. The background lambdas capture copies of the store and id, never the
// sheet, so they can finish after it is gone.
QCoro::Task<void> CardEditorSheet::loadPreviewImage()
{
    const auto snapshot = edited();
    if (!m_card || !snapshot || snapshot->type != ClipType::image || hasImage())
        co_return;
    QPointer<CardEditorSheet> self(this);
    const std::shared_ptr<ClipCard> card = m_card;
    const QUuid id = card->id();
    const ImageStore store = m_assets.store();

    auto reading = inBackground([store, id] { return store.data(id, BlobKind::original); });
    std::optional<QByteArray> bytes = co_await reading;
    if (!self)
        co_return;
    if (!bytes && CardEdit::cardExists(*card, snapshot->id, m_context)) {
        auto fetching = m_assets.originalData(card);
        bytes = co_await fetching;
        if (!self)
            co_return;
    }
    QImage image;
    // The thumbnail stands in only when no original was obtained. An original that does not decode
    // gives a null image, and the preview then stays as it was.
    if (bytes) {
        auto reducing = inBackground([original = *bytes] { return previewOf(original); });
        image = co_await reducing;
    } else {
        auto thumbnail = inBackground([store, id] {
            QImage decoded;
            if (auto stored = store.data(id, BlobKind::thumbnail))
                decoded.loadFromData(*stored);
            return decoded;
        });
        image = co_await thumbnail;
    }
    if (!self || image.isNull())
        co_return;
    m_image = image;
    emit imageChanged();
}

QCoro::Task<void> CardEditorSheet::downloadContent()
{
    const auto snapshot = edited();
    if (!m_card || !snapshot || !snapshot->isAwaitingContent || m_downloadingContent)
        co_return;
    QPointer<CardEditorSheet> self(this);
    const std::shared_ptr<ClipCard> card = m_card;
    setDownloadingContent(true);
    auto loading = m_assets.loadDeferredText(card);
    const bool loaded = co_await loading;
    if (!self)
        co_return;
    // The card may have been deleted during the wait, so its existence is checked again before the
    // editor takes the text.
    if (loaded && CardEdit::cardExists(*card, snapshot->id, m_context) &&
        !card->isAwaitingContent()) {
        auto taking = m_editor->takeDownloadedContent();
        co_await taking;
        if (!self)
            co_return;
    }
    // Reached after a failed load too, so the download state ends either way; on success it lasts
    // until the editor has taken the text.
    setDownloadingContent(false);
}

} // namespace pinora
