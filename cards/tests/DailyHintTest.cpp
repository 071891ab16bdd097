/*
 * Checks which daily tip is offered, when it changes and what takes it away. Reached milestones
 * and the account state narrow the catalogue to a list of candidates, and the date picks one place
 * in it. The model needs both refreshSignals, which records milestones from the library and
 * settings, and a known plan from applyPlan, in either order, before it has a tip. Home supplies
 * those inputs from memory, with a date and an auto-paste switch that tests change before
 * refreshing. The paste permission tip runs beside this, driven by a stored count of manual
 * pastes.
 */
#include "DailyHintModel.h"

#include "ClipCard.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SmartFolderVisibility.h"
#include "StarterFolders.h"
#include "support/MemoryStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using DailyHints::Plan;
using M = FeatureAdoption::Milestone;
using H = DailyHint;

namespace {

QSet<M> everyMilestone()
{
    return {FeatureAdoption::allMilestones.begin(), FeatureAdoption::allMilestones.end()};
}

// Turns tips into their raw names, so expected lists can be written as strings and their order is
// compared too.
QStringList raw(const QList<DailyHint>& hints)
{
    QStringList names;
    for (DailyHint hint : hints)
        names << DailyHints::rawValue(hint);
    return names;
}

// A seeded library in memory with its own suites, and a calendar the test turns.
struct Home {
    // The order of these members matters: the model is declared last and so destroyed first, while
    // the suites and the context it was set up with still exist.
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    MemoryDefaultsSuite shared;
    MemoryDefaultsSuite standard;
    // A fixed start date keeps the picked tip the same on every run, whatever the real day is.
    QDate today{2026, 12, 16};
    bool autoPaste = false;
    std::unique_ptr<DailyHintModel> model;

    explicit Home(bool pasteTipAvailable = false)
    {
        // Fatal assertions return from the function and can't be used in a constructor, so a
        // failed seeding is reported but the test goes on.
        EXPECT_TRUE(StarterFolders::createIfNeeded(*context, shared).ok());
        // Images stay hidden unless a test shows them.
        SmartFolderVisibility::applyDefaults(shared);
        model = makeModel(pasteTipAvailable);
    }
    // Kept apart from the constructor so that a test can build a second model on the same suites
    // and see what outlives the first.
    std::unique_ptr<DailyHintModel> makeModel(bool pasteTipAvailable)
    {
        // The lambdas capture this and read the two fields at call time, so a test only has to
        // assign them. A Home must therefore not move while its model is in use.
        return std::make_unique<DailyHintModel>(
            PastePermissionTip(standard, pasteTipAvailable),
            DailyHintModel::Sources{&shared, [this] { return autoPaste; },
                                    [this] { return today; }});
    }
    // Fetches the live folders anew on each call, so changes made to the library since the last
    // one are passed to the model.
    void refresh() { model->refreshSignals(Folder::live(*context), *context); }
    // A failed save ends this helper only and not the calling test, because a fatal assertion
    // returns from the function it stands in.
    void addCard(ClipType type)
    {
        auto card = ClipCard::make(QStringLiteral("mine"), QStringLiteral("#ff0000"), type,
                                   Folder::live(*context).first());
        context->insert(card);
        ASSERT_TRUE(context->save().ok());
    }
    // Repeats the model's choice from its own last inputs, so it is meaningful only after a
    // refresh. An unknown plan is replaced by signedIn.
    QList<DailyHint> candidates() const
    {
        return DailyHints::candidates(model->plan() == Plan::unknown ? Plan::signedIn
                                                                     : model->plan(),
                                      model->signalsOfLastRefresh().milestones);
    }
};

} // namespace

TEST(DailyHints, CandidatesFollowMilestonesAndAccountState)
{
    // The 17 tips for someone with no milestones, in the order they are offered. The sign-in tip
    // is added at the end for a signed-out user, which makes 18.
    const QStringList fresh = {
        "colorFormat",  "richTextFormat", "linkFormat",    "imageCard", "multiPaste", "fidelity",
        "imagesFolder", "folderNames",    "pasteButton",   "search",    "reorder",    "moveCard",
        "recents",      "menuBarPanel",   "cardShortcuts", "autoPaste", "passwords"};
    struct Case {
        Plan plan;
        QSet<M> reached;
        QStringList expected;
    };
    // With every milestone reached, fidelity, recents and passwords remain, so no milestone
    // retires them. Three milestones that do have a tip leave 14 of the 17, with the order of the
    // rest unchanged.
    const QList<Case> cases = {
        {Plan::signedOut, {}, fresh + QStringList{"signIn"}},
        {Plan::signedIn, {}, fresh},
        {Plan::unknown, {}, fresh},
        {Plan::signedOut, everyMilestone(), {"fidelity", "recents", "passwords", "signIn"}},
        {Plan::signedIn, everyMilestone(), {"fidelity", "recents", "passwords"}},
        // Each milestone takes away its own tip only.
        {Plan::signedIn,
         {M::colorCard, M::folderEdit, M::cardShortcut},
         {"richTextFormat", "linkFormat", "imageCard", "multiPaste", "fidelity", "imagesFolder",
          "pasteButton", "search", "reorder", "moveCard", "recents", "menuBarPanel", "autoPaste",
          "passwords"}},
        // Milestones with no tip of their own change nothing.
        {Plan::signedIn, {M::scan, M::edgeSwipe, M::widget}, fresh},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw(DailyHints::candidates(c.plan, c.reached)), c.expected)
            << int(c.plan) << " with " << c.reached.size() << " milestones";
}

TEST(DailyHints, TheTipAdvancesOnePlaceADayAndWraps)
{
    // Reaching everything leaves a signed-out user four tips, a cycle short enough to go round
    // more than once below.
    const QSet<M> all = everyMilestone();
    QDate day(2026, 3, 1);
    const auto first = DailyHints::pick(Plan::signedOut, all, day);
    ASSERT_TRUE(first);
    const QList<DailyHint> cycle = DailyHints::candidates(Plan::signedOut, all);
    // The starting place is taken from the result, so the test fixes the daily step and not which
    // tip a given date has.
    qsizetype at = cycle.indexOf(*first);
    QStringList seen;
    // Nine days make eight steps, two full rounds of four. Starting at place 1, the places are 1,
    // 2, 3, 0, 1, 2, 3, 0, 1.
    for (int i = 0; i < 9; ++i, day = day.addDays(1), at = (at + 1) % cycle.size()) {
        const auto hint = DailyHints::pick(Plan::signedOut, all, day);
        ASSERT_TRUE(hint);
        EXPECT_EQ(*hint, cycle[at]) << day.toString(Qt::ISODate).toStdString();
        seen << DailyHints::rawValue(*hint);
    }
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()),
              (QSet<QString>{"fidelity", "recents", "passwords", "signIn"}));
    // Across a year's end the day numbers stay consecutive.
    const auto newYearsEve = DailyHints::pick(Plan::signedIn, all, QDate(2026, 12, 31));
    // Counting by day of the year would fail here. With three candidates, day 365 gives place 2
    // and day 1 gives place 1, while the next place after 2 is 0.
    const auto newYear = DailyHints::pick(Plan::signedIn, all, QDate(2027, 1, 1));
    const QList<DailyHint> signedIn = DailyHints::candidates(Plan::signedIn, all);
    EXPECT_EQ(signedIn[(signedIn.indexOf(*newYearsEve) + 1) % signedIn.size()], *newYear);
    // An unknown account state gets no tip, even though candidates returns a list for it.
    EXPECT_FALSE(DailyHints::pick(Plan::unknown, all, day));
}

TEST(DailyHints, CatalogueDestinationsAndTexts)
{
    using K = DailyHints::Destination::Kind;
    // The catalogue holds more than the 18 tips that candidates offers a new signed-out user, so
    // being listed here doesn't mean being offered.
    EXPECT_EQ(DailyHints::all().size(), 23u);
    for (DailyHint hint : DailyHints::all())
        EXPECT_EQ(DailyHints::fromRawValue(DailyHints::rawValue(hint)), hint);
    // Raw values are matched with their case: "search" is a tip and "Search" is not.
    EXPECT_FALSE(DailyHints::fromRawValue(u"Search"));
    // A tip may have no destination, so callers must test the result before using it. The lines
    // below dereference it only for tips that have one.
    EXPECT_FALSE(DailyHints::destination(H::fidelity));
    EXPECT_EQ(DailyHints::destination(H::imagesFolder)->kind, K::manageFolders);
    EXPECT_EQ(DailyHints::destination(H::folderNames)->kind, K::manageFolders);
    EXPECT_EQ(DailyHints::destination(H::menuBarPanel),
              (DailyHints::Destination{K::guide, GuideTopic::menuBar}));
    EXPECT_EQ(DailyHints::destination(H::signIn)->kind, K::syncAccess);
    EXPECT_EQ(DailyHints::textKey(H::search), QStringLiteral("hint.search"));
    EXPECT_EQ(DailyHints::textKey(H::cardShortcuts), QStringLiteral("hint.cardShortcuts %@"));

    // The shortcut is read each time the text is made, so a changed shortcut shows at once.
    QString shortcut = QStringLiteral("Ctrl+Alt+V");
    // Captures the shortcut by reference so that the later assignment is seen. Any other action
    // yields a question mark, so a text built from the wrong action fails.
    const auto shortcuts = [&](ShortcutAction action) {
        return action == ShortcutAction::menuBarPanel ? shortcut : QStringLiteral("?");
    };
    EXPECT_TRUE(
        DailyHints::text(H::menuBarPanel, shortcuts).contains(QStringLiteral("Ctrl+Alt+V")));
    shortcut = QStringLiteral("Ctrl+Shift+B");
    EXPECT_TRUE(
        DailyHints::text(H::menuBarPanel, shortcuts).contains(QStringLiteral("Ctrl+Shift+B")));
}

TEST(DailyHintModel, NoTipBeforeBothSignalsAndAKnownAccountState)
{
    Home home;
    // The plan comes before the signals here and after them in the cases below, so neither call
    // may rely on the other having run.
    home.model->applyPlan(Plan::signedOut);
    EXPECT_FALSE(home.model->hint());
    home.refresh();
    EXPECT_TRUE(home.model->hint());

    Home unknown;
    unknown.refresh();
    unknown.model->applyPlan(Plan::unknown);
    EXPECT_FALSE(unknown.model->hint());
    EXPECT_FALSE(unknown.model->destination());

    // An unknown state after a known one keeps the known state's candidates.
    Home passing;
    passing.refresh();
    passing.model->applyPlan(Plan::signedIn);
    // Remembered to show that a passing loss of the account state doesn't make a visible tip
    // vanish or change.
    const auto before = passing.model->hint();
    passing.model->applyPlan(Plan::unknown);
    EXPECT_EQ(passing.model->hint(), before);
    EXPECT_EQ(passing.model->lastResolvedPlan(), Plan::signedIn);
}

TEST(DailyHintModel, RecordsWhatTheLibraryShows)
{
    Home home;
    home.refresh();
    home.model->applyPlan(Plan::signedIn);
    // Starter cards, hidden images and untouched starter folders record nothing.
    for (M m : {M::colorCard, M::richTextCard, M::linkCard, M::imageCard, M::imagesFolder,
                M::folderEdit, M::autoPaste})
        EXPECT_FALSE(FeatureAdoption::has(m, home.shared))
            << FeatureAdoption::rawValue(m).toStdString();

    home.addCard(ClipType::color);
    // Replaces the setting Home stored to hide Images, so that the folder counts as shown and its
    // milestone can be recorded.
    home.shared.setString(SmartFolderVisibility::storageKey, QString());
    auto folder = Folder::live(*home.context).first();
    folder->setName(QStringLiteral("Renamed"));
    ASSERT_TRUE(home.context->save().ok());
    home.autoPaste = true;
    // Attached after the first refresh so that only the second one is counted. Four milestones are
    // recorded in it, yet the signal comes once.
    QSignalSpy changed(home.model.get(), &DailyHintModel::signalsChanged);
    home.refresh();
    EXPECT_EQ(changed.count(), 1);
    for (M m : {M::colorCard, M::imagesFolder, M::folderEdit, M::autoPaste})
        EXPECT_TRUE(FeatureAdoption::has(m, home.shared))
            << FeatureAdoption::rawValue(m).toStdString();
    EXPECT_FALSE(FeatureAdoption::has(M::linkCard, home.shared));
    // Closes the loop from library to tips: the recorded milestones have retired their own tips,
    // while the link tip stays because no link card was added.
    const QStringList left = raw(home.candidates());
    for (const char* gone : {"colorFormat", "imagesFolder", "folderNames", "autoPaste"})
        EXPECT_FALSE(left.contains(QLatin1String(gone))) << gone;
    EXPECT_TRUE(left.contains(QStringLiteral("linkFormat")));
}

TEST(DailyHintModel, AnEmptyFolderListRecordsNoFolderEdit)
{
    Home home;
    // The context still holds its starter folders, and only the list passed in is empty. Missing
    // starter folders must not be taken for the user having edited them.
    home.model->refreshSignals({}, *home.context);
    EXPECT_FALSE(FeatureAdoption::has(M::folderEdit, home.shared));
}

TEST(DailyHintModel, TheDayChangesTheTipAtTheNextRefresh)
{
    Home home;
    home.refresh();
    home.model->applyPlan(Plan::signedIn);
    // Taken after the refresh because it uses the signals of the last one. The second refresh
    // below adds no milestone, so this list still holds for the next day.
    const QList<DailyHint> cycle = home.candidates();
    const auto first = home.model->hint();
    ASSERT_TRUE(first);
    // Created once the first tip is set, so the count starts at zero and the repeated plan must
    // leave it there.
    QSignalSpy changed(home.model.get(), &DailyHintModel::hintChanged);
    home.model->applyPlan(Plan::signedIn);
    EXPECT_EQ(changed.count(), 0) << "nothing changed, nothing is announced";

    home.today = home.today.addDays(1);
    home.refresh();
    // The remainder brings the last place back to the first, so the check holds wherever the
    // starting date falls in the list.
    EXPECT_EQ(home.model->hint(), cycle[(cycle.indexOf(*first) + 1) % cycle.size()]);
    EXPECT_EQ(changed.count(), 1);
}

TEST(PastePermissionTip, CountsNothingAndNeverShowsHere)
{
    Home home;
    // Five pastes are well past the three that would bring up the tip where it is available, so
    // the count can't be what holds it back.
    for (int i = 0; i < 5; ++i)
        home.model->noteManualPaste();
    home.refresh();
    EXPECT_FALSE(home.model->showsPastePermissionTip());
    EXPECT_FALSE(home.standard.integer(PastePermissionTip::pasteCountKey));
    EXPECT_FALSE(PastePermissionTip::isAvailableOnThisPlatform);
}

TEST(PastePermissionTip, ShowsAfterTheThirdPasteUntilDismissedThenNever)
{
    Home home(/*pasteTipAvailable=*/true);
    // Counts changes in both directions: one when the third paste shows the tip and one when
    // closing hides it, hence the two expected below.
    QSignalSpy shown(home.model.get(), &DailyHintModel::showsPastePermissionTipChanged);
    home.model->noteManualPaste();
    home.model->noteManualPaste();
    EXPECT_FALSE(home.model->showsPastePermissionTip());
    home.model->noteManualPaste();
    EXPECT_TRUE(home.model->showsPastePermissionTip());
    // The count stops at three, so this fourth paste neither raises the stored number nor
    // announces anything.
    home.model->noteManualPaste();
    EXPECT_EQ(home.standard.integer(PastePermissionTip::pasteCountKey), 3);

    // Appearing already stores the seen flag, but the tip on screen stays. Hiding it on that flag
    // alone would take it away as soon as it was shown.
    home.model->pastePermissionTipEvent(PastePermissionTip::Event::appeared);
    EXPECT_EQ(home.standard.boolValue(PastePermissionTip::seenKey), true);
    EXPECT_TRUE(home.model->showsPastePermissionTip()) << "stays until dismissed";
    home.model->pastePermissionTipEvent(PastePermissionTip::Event::closed);
    EXPECT_FALSE(home.model->showsPastePermissionTip());
    EXPECT_EQ(shown.count(), 2);

    home.model->noteManualPaste();
    home.refresh();
    EXPECT_FALSE(home.model->showsPastePermissionTip());
    // A new model on the same standard suite shares no state in memory with the first, so it can
    // know of the dismissal only from what was stored.
    auto later = home.makeModel(true);
    later->noteManualPaste();
    later->refreshSignals(Folder::live(*home.context), *home.context);
    EXPECT_FALSE(later->showsPastePermissionTip());
}

TEST(PastePermissionTip, AStoredCountOfThreeShowsAtTheNextRefresh)
{
    Home home(/*pasteTipAvailable=*/true);
    // Written behind the model's back, after it was built. The model doesn't notice until the
    // refresh, which has to read the count again without a new paste.
    home.standard.setInteger(PastePermissionTip::pasteCountKey, 3);
    EXPECT_FALSE(home.model->showsPastePermissionTip());
    home.refresh();
    EXPECT_TRUE(home.model->showsPastePermissionTip());
}

TEST(DailyHintModel, OnlyLiveCardsOfTheUserRecordTheirType)
{
    Home home;
    auto folder = Folder::live(*home.context).first();
    // Unlike addCard, this sets the folder id and can mark the card as deleted. Such a card is
    // still inserted and saved, so the refresh has to tell it apart by its deletion date.
    const auto add = [&](ClipType type, bool deleted) {
        auto card = ClipCard::make(QStringLiteral("mine"), QStringLiteral("x"), type, folder);
        card->setFolderID(folder->id());
        if (deleted)
            card->setDeletedAt(QDateTime::currentDateTimeUtc());
        home.context->insert(card);
        ASSERT_TRUE(home.context->save().ok());
    };
    // The deleted link and the live image go through the same refresh, so the missing link
    // milestone can't be put down to cards not being looked at.
    add(ClipType::link, true);
    add(ClipType::image, false);
    add(ClipType::text, false);
    home.refresh();
    EXPECT_FALSE(FeatureAdoption::has(M::linkCard, home.shared)) << "a deleted card";
    EXPECT_TRUE(FeatureAdoption::has(M::imageCard, home.shared));
}
