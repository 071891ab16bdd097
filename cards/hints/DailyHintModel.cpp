/*
 * Keeps the current tip of the day and the visibility of the paste tip in step with the library,
 * the account state and the date. refreshSignals records what the library shows in the shared
 * suite and reads the full set of milestones back; applyPlan supplies the account state. Both end
 * in refreshHint, which chooses nothing until a refresh has happened, so the two may arrive in
 * either order. The paste tip follows its own path, from counted pastes to shown to dismissed.
 */
#include "DailyHintModel.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SmartFolderVisibility.h"
#include "StarterFolders.h"

namespace pinora {

namespace {

using Milestone = FeatureAdoption::Milestone;

// Also decides which types userCardTypes looks up: a type mapped to nothing here costs no query.
std::optional<Milestone> milestoneOfType(ClipType type)
{
    switch (type) {
    case ClipType::link:
        return Milestone::linkCard;
    case ClipType::richText:
        return Milestone::richTextCard;
    case ClipType::image:
        return Milestone::imageCard;
    case ClipType::color:
        return Milestone::colorCard;
    case ClipType::text:
    case ClipType::other:
        return std::nullopt;
    }
    return std::nullopt;
}

// The types among the user's own live cards that earn a milestone. One indexed look-up
// of at most one card per type, so a large library costs no more than a small one; a
// failed look-up counts as none.
QSet<ClipType> userCardTypes(ModelContext& context, const QList<QUuid>& starterIDs)
{
    QSet<ClipType> types;
    for (ClipType type : allClipTypes()) {
        if (!milestoneOfType(type))
            continue;
        FetchDescriptor<ClipCard> descriptor;
        // Starter cards are excluded because they come with the app and say nothing about what the
        // user has done; soft-deleted cards don't count either.
        descriptor.predicate = CardKey::typeRawValue == rawValue(type) &&
                               CardKey::deletedAt.isNull() && !CardKey::id.in(starterIDs);
        descriptor.limit = 1;
        // Only whether a card exists matters, so the id is enough.
        descriptor.fetchOnly(CardKey::id);
        auto cards = context.fetch(descriptor);
        if (cards && !cards->isEmpty())
            types.insert(type);
    }
    return types;
}

} // namespace

DailyHintModel::DailyHintModel(QObject* parent)
    : DailyHintModel(PastePermissionTip(), Sources(), parent)
{
}

DailyHintModel::DailyHintModel(PastePermissionTip pastePermissionTip, Sources sources,
                               QObject* parent)
    : QObject(parent), m_pasteTip(std::move(pastePermissionTip)), m_sources(std::move(sources))
{
    // Filled in here so that refreshHint can call it unchecked; autoPasteReady has no such default
    // and is tested where it is used.
    if (!m_sources.today)
        m_sources.today = [] { return QDate::currentDate(); };
}

DefaultsSuite& DailyHintModel::shared() const
{
    return m_sources.shared ? *m_sources.shared : AppGroup::defaults();
}

QString DailyHintModel::hintRawValue() const
{
    return m_hint ? DailyHints::rawValue(*m_hint) : QString();
}

std::optional<DailyHints::Destination> DailyHintModel::destination() const
{
    return m_hint ? DailyHints::destination(*m_hint) : std::nullopt;
}

void DailyHintModel::applyPlan(DailyHints::Plan plan)
{
    // An unknown state never overwrites the last resolved one. After signedOut and then unknown,
    // m_plan is unknown but refreshHint still works with signedOut.
    if (plan != DailyHints::Plan::unknown && m_lastResolvedPlan != plan) {
        m_lastResolvedPlan = plan;
        emit lastResolvedPlanChanged();
    }
    if (m_plan != plan) {
        m_plan = plan;
        emit planChanged();
    }
    // Runs even when the plan is unchanged, which also lets a new date take effect.
    refreshHint();
}

void DailyHintModel::refreshSignals(const QList<std::shared_ptr<Folder>>& folders,
                                    ModelContext& context)
{
    // Must come before the milestones are read back, or what the library shows now would only
    // count at the next refresh.
    recordLibraryMilestones(folders, context);
    m_signals = DailyHints::Signals{FeatureAdoption::reachedMilestones(shared())};
    emit signalsChanged();
    if (!m_hasSignals) {
        // Set before refreshHint, which returns early without it; on the first refresh no tip
        // would be chosen otherwise.
        m_hasSignals = true;
        emit hasSignalsChanged();
    }
    refreshHint();
    evaluatePastePermissionTip();
}

// Only ever adds milestones: a condition that no longer holds, such as a deleted image card,
// withdraws nothing here.
void DailyHintModel::recordLibraryMilestones(const QList<std::shared_ptr<Folder>>& folders,
                                             ModelContext& context)
{
    DefaultsSuite& suite = shared();
    for (ClipType type : userCardTypes(context, StarterFolders::starterCardIDs(suite)))
        if (const auto milestone = milestoneOfType(type))
            FeatureAdoption::record(*milestone, suite);
    if (!SmartFolderVisibility::isHidden(SmartFolder::images, std::nullopt, suite))
        FeatureAdoption::record(Milestone::imagesFolder, suite);
    // An empty list is not taken as a sign of editing, so the milestone waits until there are
    // folders to compare.
    if (!folders.isEmpty() && !StarterFolders::areUntouched(folders, suite))
        FeatureAdoption::record(Milestone::folderEdit, suite);
    if (m_sources.autoPasteReady && m_sources.autoPasteReady())
        FeatureAdoption::record(Milestone::autoPaste, suite);
}

void DailyHintModel::refreshHint()
{
    if (!m_hasSignals)
        return;
    const DailyHints::Plan effective = m_plan != DailyHints::Plan::unknown
                                           ? m_plan
                                           : m_lastResolvedPlan.value_or(DailyHints::Plan::unknown);
    const auto hint = DailyHints::pick(effective, m_signals.milestones, m_sources.today());
    // Listeners hear of real changes only, although this runs on every refresh and every plan
    // report.
    if (hint != m_hint) {
        m_hint = hint;
        emit hintChanged();
    }
}

void DailyHintModel::noteManualPaste()
{
    // Counted first, so that this very paste can make the tip due.
    m_pasteTip.countPaste();
    evaluatePastePermissionTip();
}

void DailyHintModel::evaluatePastePermissionTip()
{
    // Only ever turns the tip on; hiding it is left to dismissPastePermissionTip.
    if (!m_showsPastePermissionTip && m_pasteTip.isDue())
        setShowsPastePermissionTip(true);
}

void DailyHintModel::pastePermissionTipDidAppear()
{
    // The tip is marked as soon as it appears but stays visible until it is closed.
    m_pasteTip.markSeen();
}

void DailyHintModel::dismissPastePermissionTip()
{
    // Marked again for a tip dismissed without an appearance report, and before hiding, so that
    // listeners to the change find it already marked.
    m_pasteTip.markSeen();
    setShowsPastePermissionTip(false);
}

void DailyHintModel::pastePermissionTipEvent(PastePermissionTip::Event event)
{
    switch (event) {
    case PastePermissionTip::Event::appeared:
        pastePermissionTipDidAppear();
        break;
    case PastePermissionTip::Event::closed:
        dismissPastePermissionTip();
        break;
    }
}

void DailyHintModel::setShowsPastePermissionTip(bool shows)
{
    if (m_showsPastePermissionTip == shows)
        return;
    m_showsPastePermissionTip = shows;
    emit showsPastePermissionTipChanged();
}

} // namespace pinora
