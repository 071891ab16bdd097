/*
 * Runs each capture as a chain of coroutines: paste() and add() hand a snapshot to capture(),
 * which decodes it, checks for duplicates and either stores a prompt or goes on to commit();
 * confirm() enters at commit() with the prompt's items. The flow can be destroyed during a wait,
 * so a QPointer is tested after a co_await before members are used again. m_busy and m_prompt keep
 * captures from overlapping, and m_unsaved carries unstored items from one commit to the next.
 */
#include "PasteFlow.h"

#include "Folder.h"
#include "ModelContext.h"

#include "L10n.h"
#include "Log.h"

#include <QPointer>

namespace pinora {

using namespace ClipboardCapture;

// Clears the busy flag on every way out of a capture, unless the flow is gone.
struct BusyScope {
    QPointer<PasteFlow> flow;
    // Runs as the coroutine's locals are destroyed, before the awaiting caller resumes, so the
    // caller already finds the flow idle.
    ~BusyScope()
    {
        if (flow)
            flow->setBusy(false);
    }
};

ToastText PasteFlow::DuplicatePrompt::message() const
{
    // The batch text wins even when a folder name is known. With 3 items of which 2 are
    // duplicates, the count shown is 2.
    if (pending.size() >= 2)
        return {QStringLiteral("paste.duplicate.message.batch %lld"), duplicateCount};
    // The key's placeholder stays unfilled here; promptMessage() supplies the folder name.
    if (existingFolderName)
        return {QStringLiteral("paste.duplicate.message.folder %@"), std::nullopt};
    return {QStringLiteral("paste.duplicate.message.here"), std::nullopt};
}

std::optional<ToastText> PasteFlow::Step::message(CaptureSource source) const
{
    switch (kind) {
    case Kind::rejected:
        return ClipboardMessages::message(outcome(*error), source);
    case Kind::empty:
        return ClipboardMessages::message(Outcome::Kind::empty, source);
    case Kind::committed:
        break;
    default:
        return std::nullopt;
    }
    const bool drop = source == CaptureSource::drop;
    // A problem that keeps its item is reported ahead of any success, so cards added in the same
    // batch go unmentioned.
    if (result.problem && result.problem->keepsItem()) {
        if (!result.unsaved.isEmpty())
            return ToastText{result.problem->kind() == Outcome::Kind::libraryMissing
                                 ? QStringLiteral("toast.libraryMissingKept")
                             : result.problem->cause() == Outcome::Cause::diskFull
                                 ? QStringLiteral("toast.saveFailedKept.diskFull")
                                 : QStringLiteral("toast.saveFailedKept"),
                             std::nullopt, ToastTone::problem};
        return ClipboardMessages::message(*result.problem, source);
    }
    // A single type names what was saved, and two or more cards are counted. Anything else, such
    // as nothing added, reports the problem or, without one, that there was nothing to capture.
    std::optional<ToastText> text;
    if (result.singleType)
        text = ClipboardMessages::message(Outcome::captured(*result.singleType), source);
    else if (result.added >= 2)
        text = ToastText{drop ? QStringLiteral("toast.addedMultiple %lld")
                              : QStringLiteral("toast.pastedMultiple %lld"),
                         result.added, ToastTone::done};
    else
        return ClipboardMessages::message(result.problem.value_or(Outcome::Kind::empty), source);
    // Some items were saved and others refused: that is not a plain success, and the
    // user learns which were not saved and why.
    if (!result.refused.isEmpty())
        return ClipboardMessages::partlySaved(*text, result.refused);
    // The text still tells of the success; only the tone shows that something went wrong.
    if (result.problem)
        text->tone = ToastTone::problem;
    return text;
}

PasteFlow::PasteFlow(ModelContext& context, ImageCardAssets& images, Read read,
                     Scope duplicateScope, Destination destination,
                     std::function<void()> scheduleSync, QObject* parent)
    : QObject(parent), m_context(context), m_images(images), m_read(std::move(read)),
      m_duplicateScope(std::move(duplicateScope)), m_destination(std::move(destination)),
      m_scheduleSync(std::move(scheduleSync))
{
}

PasteFlow::~PasteFlow()
{
    // A clipboard read still waiting on a slow owner is of no use to anyone now.
    m_closing.cancel();
}

QString PasteFlow::promptMessage() const
{
    if (!m_prompt)
        return {};
    const ToastText text = m_prompt->message();
    // This condition must match the choice of the folder key in DuplicatePrompt::message(), or the
    // name would go to a text without a place for it.
    if (m_prompt->existingFolderName && m_prompt->pending.size() < 2)
        return l10n::tr(text.key, *m_prompt->existingFolderName);
    return text.text();
}

void PasteFlow::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    // Set before the signal, so a slot that reads isBusy() sees the new value.
    m_busy = busy;
    emit busyChanged();
}

void PasteFlow::setPrompt(std::optional<DuplicatePrompt> prompt)
{
    m_prompt = std::move(prompt);
    emit promptChanged();
}

void PasteFlow::cancel()
{
    if (m_prompt)
        qCInfo(log::pasteboard(), "capture prompt dismissed");
    // Only the prompt's items are dropped; those in m_unsaved stay for the next capture.
    setPrompt(std::nullopt);
}

QCoro::Task<PasteFlow::Step> PasteFlow::paste()
{
    // A waiting prompt refuses a new capture too, so its items are not replaced before the user
    // answers.
    if (m_busy || m_prompt)
        co_return Step::of(Step::Kind::busy);
    setBusy(true);
    QPointer<PasteFlow> self(this);
    BusyScope busy{self};
    // The reader's closure must outlive its coroutine, also when the flow goes first.
    const Read read = m_read;
    auto reading = read(m_closing.token());
    auto snapshot = co_await reading;
    if (!self)
        co_return Step::of(Step::Kind::abandoned);
    // A failed read is passed on as well; capture() turns it into a rejected step.
    auto capturing = capture(std::move(snapshot), CaptureSource::clipboard);
    Step step = co_await capturing;
    co_return step;
}

QCoro::Task<PasteFlow::Step> PasteFlow::add(Snapshot snapshot)
{
    if (m_busy || m_prompt)
        co_return Step::of(Step::Kind::busy);
    setBusy(true);
    QPointer<PasteFlow> self(this);
    BusyScope busy{self};
    auto capturing = capture(std::move(snapshot), CaptureSource::drop);
    Step step = co_await capturing;
    co_return step;
}

QCoro::Task<PasteFlow::Step> PasteFlow::confirm(DuplicatePrompt prompt)
{
    if (m_busy)
        co_return Step::of(Step::Kind::busy);
    // Busy before the prompt goes, so no paste slips in between and the items confirmed
    // are always saved.
    setBusy(true);
    // Matched by id, so a different prompt that is now waiting stays up. The items come from the
    // argument and are saved even if the stored prompt is already gone.
    if (m_prompt && m_prompt->id == prompt.id)
        setPrompt(std::nullopt);
    QPointer<PasteFlow> self(this);
    BusyScope busy{self};
    auto committing = commit(std::move(prompt.pending));
    Step step = co_await committing;
    co_return step;
}

QCoro::Task<PasteFlow::Step> PasteFlow::capture(Result<Snapshot, ReadError> read,
                                                CaptureSource source)
{
    if (!read)
        co_return Step::rejected(read.error());
    QPointer<PasteFlow> self(this);
    auto decoding = pending(std::move(read.value()));
    auto decoded = co_await decoding;
    if (!self)
        co_return Step::of(Step::Kind::abandoned);
    if (!decoded)
        co_return Step::rejected(decoded.error());

    // Asked for only after decoding, so the scope is the one in force at the check. The same value
    // then decides whether a folder is named.
    const DuplicateScope scope = m_duplicateScope();
    auto checking = check(std::move(decoded.value()), scope, m_context, m_images);
    Check found = co_await checking;
    if (!self)
        co_return Step::of(Step::Kind::abandoned);
    switch (found.kind) {
    case Check::Kind::empty:
        // With items left from an earlier save there is still work to do, so an empty capture goes
        // on to commit() and retries them.
        if (m_unsaved.isEmpty())
            co_return Step::of(Step::Kind::empty);
        break;
    case Check::Kind::duplicate: {
        std::optional<QString> name;
        if (!scope.folderID && found.existingFolderID)
            name = folderName(*found.existingFolderID);
        DuplicatePrompt prompt{QUuid::createUuid(), std::move(found.items), found.duplicateCount,
                               name, source};
        qCInfo(log::pasteboard(), "capture asks first: %d of %lld items already saved",
               found.duplicateCount, qint64(prompt.pending.size()));
        // The flow keeps one copy and the step carries another with the same id, by which
        // confirm() recognises it.
        setPrompt(prompt);
        Step step = Step::of(Step::Kind::needsConfirmation);
        step.prompt = std::move(prompt);
        co_return step;
    }
    case Check::Kind::unique:
        break;
    }
    auto committing = commit(std::move(found.items));
    Step step = co_await committing;
    co_return step;
}

QCoro::Task<PasteFlow::Step> PasteFlow::commit(QList<Pending> items)
{
    // What an earlier save left goes first; pasting the same content again to retry must
    // not store it twice.
    QList<Pending> all = std::exchange(m_unsaved, {});
    for (Pending& item : items) {
        if (!all.contains(item))
            all.append(std::move(item));
    }
    QPointer<PasteFlow> self(this);
    auto finding = m_destination();
    Result<std::shared_ptr<Folder>> destination = co_await finding;
    if (!self)
        co_return Step::committed(BatchResult::failed(Outcome::Kind::saveFailed, all));
    if (!destination) {
        m_unsaved = all;
        co_return Step::committed(BatchResult::failed(Outcome::Kind::saveFailed, all));
    }
    std::shared_ptr<Folder> folder = destination.value();
    // The folder may have been deleted or detached by now. The items are kept for the next
    // capture, and the step has no toast of its own, so the caller must tell the user.
    if (!folder || folder->deletedAt() || !folder->isAttached()) {
        m_unsaved = std::move(all);
        co_return Step::of(Step::Kind::noDestination);
    }
    auto saving = save(std::move(all), folder, m_context, m_images);
    BatchResult result = co_await saving;
    // Replaces the list with what this save could not store, leftovers included, so stored items
    // are not tried again.
    if (self)
        m_unsaved = result.unsaved;
    // The cards are stored whether or not the window is still there; so is their sync.
    if (result.added > 0 && self && m_scheduleSync)
        m_scheduleSync();
    co_return Step::committed(result);
}

std::optional<QString> PasteFlow::folderName(const QUuid& id) const
{
    FetchDescriptor<Folder> byID;
    byID.predicate = FolderKey::id == id;
    auto found = m_context.fetch(byID);
    // A failed fetch counts as no name; the prompt for a single item then uses the wording without
    // a folder.
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first()->name();
}

} // namespace pinora
