/*
 * Copies or moves the picked cards in coroutines that go on after the call returns. A copy loads
 * content card by card, sorts out what can go, has the clipboard items made and then writes them.
 * After each wait runCopy checks that the object still exists and the pick is unchanged, and
 * otherwise ends silently. A move hands only ids to a separate context and reports back in
 * finishMove. The selection ends on success or when a copy finds none of its cards left; other
 * failures keep it for another try.
 */
#include "SelectionActions.h"

#include "CardAssets.h"
#include "CardCopyItem.h"
#include "CardMove.h"
#include "CardSelection.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "L10n.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "SyncEngineState.h"
#include "ToastCenter.h"
#include "UuidText.h"

namespace pinora {

namespace {

QList<AwaitedCard> live(const QList<AwaitedCard>& cards)
{
    QList<AwaitedCard> out;
    for (const AwaitedCard& card : cards) {
        if (!card.isGone())
            out.append(card);
    }
    return out;
}

// The live cards with those ids, in the order given, read with one fetch that leaves their
// bodies in the store.
Result<SelectionActions::CardList> livePicks(ModelContext& context, const QList<QUuid>& picks)
{
    if (picks.isEmpty())
        return SelectionActions::CardList{};
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(picks) && CardKey::deletedAt.isNull();
    descriptor.propertiesToFetch = ClipQueries::propertiesWithoutBody();
    auto fetched = context.fetch(descriptor);
    if (!fetched)
        return fetched.error();
    // The fetch asks for no order, so the pick order is rebuilt through a hash. With picks C, A, B
    // and B deleted, a fetch giving A, C comes out as C, A.
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    for (const auto& card : *fetched)
        byID.insert(card->id(), card); // ids are unique in the store
    SelectionActions::CardList ordered;
    for (const QUuid& id : picks) {
        if (const auto card = byID.value(id))
            ordered.append(card);
    }
    return ordered;
}

// Refuses a folder that belongs to another context, besides missing and deleted ones; both the
// context's own deletion and a deletedAt mark count as deleted.
bool isUsable(const std::shared_ptr<Folder>& folder, ModelContext& context)
{
    return folder && folder->modelContext() == &context && !folder->isDeleted() &&
           !folder->deletedAt();
}

} // namespace

SelectionActions::SelectionActions(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

Result<SelectionActions::CardList> SelectionActions::selectedCards()
{
    return livePicks(m_services.context, m_services.cards.pickedIDs());
}

void SelectionActions::copy()
{
    const Result<CardList> cards = selectedCards();
    if (!cards) {
        showProblem(QStringLiteral("toast.copyFailed"));
        return;
    }
    QList<AwaitedCard> awaited;
    for (const auto& card : *cards)
        awaited.append(AwaitedCard(card));
    if (awaited.isEmpty()) {
        // Picks whose cards are all gone end the selection with a toast; with no picks at all
        // nothing happens.
        if (!m_services.cards.pickedIDs().isEmpty()) {
            m_services.cards.end();
            showProblem(QStringLiteral("toast.cardMissing"));
        }
        return;
    }
    // The raw picks go along, including ids of cards already gone, because runCopy compares them
    // with pickedIDs later. The change count is taken now so that a copy made during the downloads
    // is noticed.
    runCopy(this, awaited, m_services.cards.pickedIDs(), m_services.changeCount());
}

QCoro::Task<void> SelectionActions::runCopy(QPointer<SelectionActions> self,
                                            QList<AwaitedCard> awaited, QList<QUuid> picks,
                                            qint64 changeCount)
{
    auto preparing = prepareContents(self, awaited);
    const CopyPreparation prepared = co_await preparing;
    if (!self)
        co_return;
    // Picking or unpicking meanwhile means the user wants something else now.
    if (self->m_services.cards.pickedIDs() != picks)
        co_return;
    const std::optional<QList<AwaitedCard>> ready = self->copyable(awaited, prepared);
    if (!ready)
        co_return;
    // Counts live picks that will not be copied. With 3 loaded, 1 failed and 1 of the loaded still
    // awaiting content, `ready` holds 2 and pending is 3 + 1 - 2 = 2. A deleted card counts
    // nowhere.
    const qsizetype pending =
        live(prepared.ready).size() + live(prepared.failed).size() - ready->size();
    // Bodies of many megabytes are read and made into the clipboard's items on the pool.
    CardList cards;
    for (const AwaitedCard& card : *ready)
        cards.append(card.card());
    auto making = CardCopyItem::madeTogether(cards, prepared.imagesByID);
    const QList<PasteboardWriter::Item> items = co_await making;
    if (!self || self->m_services.cards.pickedIDs() != picks)
        co_return;
    self->finishCopy(*ready, pending, items, changeCount);
}

QCoro::Task<SelectionActions::CopyPreparation>
SelectionActions::prepareContents(QPointer<SelectionActions> self, QList<AwaitedCard> awaited)
{
    CopyPreparation prepared;
    // One after the other, in pick order: the downloads share one connection anyway.
    for (const AwaitedCard& card : awaited) {
        // Each download is a wait in which the object may be destroyed, so this is tested before
        // the services are touched again.
        if (!self)
            co_return prepared;
        if (card.isGone())
            continue;
        CardAssets& images = self->m_services.images;
        if (card.card()->hasBinaryContent()) {
            auto loading = images.originalData(card.card());
            const std::optional<QByteArray> bytes = co_await loading;
            if (bytes) {
                prepared.imagesByID.insert(card.id(), *bytes);
                prepared.ready.append(card);
            } else {
                prepared.failed.append(card);
            }
        } else {
            auto loading = images.loadDeferredText(card.card());
            const bool here = co_await loading;
            (here ? prepared.ready : prepared.failed).append(card);
        }
    }
    co_return prepared;
}

std::optional<QList<AwaitedCard>> SelectionActions::copyable(const QList<AwaitedCard>& awaited,
                                                             const CopyPreparation& prepared)
{
    QList<AwaitedCard> ready;
    for (const AwaitedCard& card : live(prepared.ready)) {
        if (!card.card()->isAwaitingContent())
            ready.append(card);
    }
    // Looked at before `ready`, so that deleted cards are reported as missing rather than as still
    // loading.
    const QList<AwaitedCard> remaining = live(awaited);
    if (remaining.isEmpty()) {
        m_services.cards.end();
        showProblem(QStringLiteral("toast.cardMissing"));
        return std::nullopt;
    }
    if (ready.isEmpty()) {
        showProblem(ClipTypeDisplay::loadingMessageKey(remaining.first().type()));
        return std::nullopt;
    }
    return ready;
}

void SelectionActions::finishCopy(const QList<AwaitedCard>& copyable, qsizetype pending,
                                  const QList<PasteboardWriter::Item>& items, qint64 changeCount)
{
    // Cards deleted while their items were made are left out of what is copied.
    const QList<AwaitedCard> stillLive = live(copyable);
    if (stillLive.isEmpty()) {
        m_services.cards.end();
        showProblem(QStringLiteral("toast.cardMissing"));
        return;
    }
    // Compared right before the write: had the count gone from 41 to 42 since copy was called,
    // writing now would replace what was copied in between.
    if (m_services.changeCount() != changeCount) {
        showProblem(QStringLiteral("toast.copyOvertaken"));
        return;
    }
    // An empty list never reaches the writer. On failure the selection stays and no card is marked
    // used.
    if (items.isEmpty() || !m_services.writeToClipboard(items)) {
        showProblem(QStringLiteral("toast.copyFailed"));
        return;
    }
    CardList copied;
    for (const AwaitedCard& card : stillLive)
        copied.append(card.card());
    ClipCard::markUsed(copied, QDateTime::currentDateTimeUtc());
    m_services.cards.end();
    const qint64 count = copied.size();
    // A partial copy still counts as a copy but is shown as a problem: 2 copied and 2 pending
    // gives the pending text with 2, the number copied.
    if (pending > 0)
        m_services.toast.show(l10n::tr("toast.selectionCopiedPending %lld", count),
                              ToastCenter::Tone::Problem);
    else
        m_services.toast.show(l10n::tr("toast.selectionCopied %lld", count),
                              ToastCenter::Tone::Done);
}

void SelectionActions::move(const std::shared_ptr<Folder>& folder)
{
    const Result<CardList> selected = selectedCards();
    const CardList cards = selected ? *selected : CardList{};
    if (cards.isEmpty() || !isUsable(folder, m_services.context))
        return;
    FeatureAdoption::record(FeatureAdoption::Milestone::cardMove);
    QList<QUuid> picks;
    picks.reserve(cards.size());
    for (const auto& card : cards)
        picks.append(card->id());
    runMove(this, picks, folder);
}

QCoro::Task<void> SelectionActions::runMove(QPointer<SelectionActions> self, QList<QUuid> picks,
                                            std::shared_ptr<Folder> folder)
{
    // Another process may hold the store for a while: the wait, the move and its save run
    // apart from the window, on cards and a folder read again from the store.
    auto moving = userWriteApart<int>(
        self, self->m_services.context,
        [picks, folderID = folder->id()](ModelContext& own) -> Result<int> {
            // `own` is a separate context, so only ids are captured; the window's card and folder
            // objects belong to the other one. An error from the read ends the work before
            // anything is moved.
            auto cards = livePicks(own, picks);
            if (!cards)
                return cards.error();
            return CardMove::move(*cards, ClipQueries::liveFolder(own, folderID), own,
                                  [](ModelContext& c) { return c.save(); });
        });
    const Result<int> moved = co_await moving;
    if (!self)
        co_return;
    // The coroutine's shared_ptr keeps the folder object alive through the wait, so its name can
    // be read here.
    self->finishMove(moved, *folder);
}

void SelectionActions::finishMove(const Result<int>& moved, const Folder& folder)
{
    if (!moved) {
        showProblem(QStringLiteral("common.saveFailed"));
        return;
    }
    if (m_services.sync)
        m_services.sync->requestSync(1.0);
    m_services.cards.end();
    m_services.toast.show(l10n::tr("toast.movedTo %@", folder.name()), ToastCenter::Tone::Done);
}

// An id that does not parse, or that matches no live folder, is ignored without a toast.
void SelectionActions::moveToFolder(const QString& folderID)
{
    const std::optional<QUuid> id = parseUuid(folderID);
    if (!id)
        return;
    for (const auto& folder : Folder::live(m_services.context)) {
        if (folder->id() == *id) {
            move(folder);
            return;
        }
    }
}

void SelectionActions::showProblem(const QString& key)
{
    m_services.toast.show(l10n::text(key), ToastCenter::Tone::Problem);
}

} // namespace pinora
