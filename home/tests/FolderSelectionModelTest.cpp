/*
 * Checks which folder or smart folder the selection model settles on, and what it writes to the
 * stored defaults along the way. Each test puts text into an in-memory suite, builds a model over
 * it and passes in the list of live folders, so a folder is deleted simply by leaving it out.
 * Resolving and the neighbour and slot queries are expected to leave the selection alone, while
 * select() and repairSelection() may change it and its keys. The last test covers the folder menu
 * row.
 */
#include "FolderSelectionModel.h"
#include "FolderMenuItem.h"

#include "AppActions.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "SmartFolder.h"
#include "UuidText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QUuid recents = smartFolderId(SmartFolder::recents);
const QUuid images = smartFolderId(SmartFolder::images);
const QString lastFolder = QStringLiteral("lastFolderID");
const QString lastReal = QStringLiteral("lastRealFolderID");
const QString panelKey = QStringLiteral("menuBar.selectedFolderID");

// Raw values of the setting that hides smart folders: their names, joined by a comma when there
// are several.
const QString noneHidden;
const QString imagesHidden = QStringLiteral("images");
const QString recentsHidden = QStringLiteral("recents");
const QString bothHidden = QStringLiteral("recents,images");

// Folders A and B, in that order, are the live list unless a test passes another. Models get the
// fixture's suite by pointer, so several models in one test share the same stored values.
class FolderSelectionModelTest : public ::testing::Test {
protected:
    FolderSelectionModelTest()
    {
        a = Folder::make(QStringLiteral("A"), 0);
        b = Folder::make(QStringLiteral("B"), 1);
        folders = {a, b};
    }

    std::unique_ptr<FolderSelectionModel> mainModel(const QString& hidden)
    {
        return FolderSelectionModel::initMainWindow(&suite, hidden);
    }

    std::unique_ptr<FolderSelectionModel> panelModel(const QString& hidden)
    {
        // The panel has its own selection key, reads the main window's key as a fallback, and gets
        // no key for the last real folder.
        return std::make_unique<FolderSelectionModel>(panelKey, lastFolder, std::nullopt, &suite,
                                                      hidden);
    }

    // Writes an identifier in the uuidText() form; tests that need another spelling call
    // setString() directly.
    void store(const QString& key, const QUuid& id) { suite.setString(key, uuidText(id)); }
    std::optional<QString> stored(const QString& key) const { return suite.string(key); }

    MemoryDefaultsSuite suite;
    std::shared_ptr<Folder> a;
    std::shared_ptr<Folder> b;
    LiveFolders folders;
};

TEST_F(FolderSelectionModelTest, LoadsTheStoredSelectionAndTreatsOtherTextAsNone)
{
    store(lastFolder, b->id());
    EXPECT_EQ(mainModel(noneHidden)->selectionID(), b->id());

    // Lower-case text is still the same identifier.
    suite.setString(lastFolder, b->id().toString(QUuid::WithoutBraces));
    EXPECT_EQ(mainModel(noneHidden)->selectionID(), b->id());

    // Text that is no identifier, a number, and an identifier in braces all count as no selection,
    // although QUuid itself would parse the braces.
    for (const QVariant& junk : {QVariant(QStringLiteral("not-a-uuid")), QVariant(qint64(7)),
                                 QVariant(QStringLiteral("{") + uuidText(b->id()) + "}")}) {
        suite.setValue(lastFolder, junk);
        EXPECT_FALSE(mainModel(noneHidden)->selectionID()) << junk.toString().toStdString();
    }
}

TEST_F(FolderSelectionModelTest, TakesTheHiddenSmartFoldersFromTheSuiteWhenNotGiven)
{
    auto model = FolderSelectionModel::initMainWindow(&suite);
    EXPECT_EQ(model->hiddenSmartRaw(), QStringLiteral("images")) << "the default hides images";

    // A stored value replaces the default, after which both smart folders are visible, recents
    // first.
    suite.setString(QStringLiteral("hiddenSmartFolders"), QString());
    model = FolderSelectionModel::initMainWindow(&suite);
    EXPECT_EQ(model->visibleSmartFolders(),
              (QList<SmartFolder>{SmartFolder::recents, SmartFolder::images}));
}

} // namespace

// Walks the fallback chain: a usable selection stays; otherwise the first visible smart folder is
// taken; with none visible, the last real folder counts if a smart folder had been selected; the
// first live folder comes last.
TEST_F(FolderSelectionModelTest, ResolvesInItsFallbackOrder)
{
    // Maps the short names of the table to identifiers, because those of A and B are made anew for
    // each test. An unknown name gives nothing.
    const auto idFor = [&](const QString& which) -> std::optional<QUuid> {
        if (which == "recents")
            return recents;
        if (which == "images")
            return images;
        if (which == "A")
            return a->id();
        if (which == "B")
            return b->id();
        return std::nullopt;
    };
    struct Case {
        const char* name;
        QString hidden;
        std::optional<QString> selected;   // stored under lastFolderID
        std::optional<QString> realFolder; // stored under lastRealFolderID
        bool deleteB;
        QString expected;
    };
    // The row with recents hidden shows the order of the steps: recents is stored and B is the
    // last real folder, yet images wins, because a visible smart folder comes before the real one.
    const QList<Case> cases{
        {"a live folder stays", noneHidden, "B", {}, false, "B"},
        {"a visible smart folder stays", noneHidden, "images", {}, false, "images"},
        {"nothing stored: first smart folder", noneHidden, {}, {}, false, "recents"},
        {"deleted folder: first smart folder", noneHidden, "B", {}, true, "recents"},
        {"deleted folder, smart folders hidden: first folder", bothHidden, "B", "B", true, "A"},
        {"hidden smart folder: the other smart folder", recentsHidden, "recents", "B", false,
         "images"},
        {"both hidden after images: last real folder", bothHidden, "images", "B", false, "B"},
        {"both hidden, last real folder gone: first folder", bothHidden, "images", "B", true, "A"},
        {"both hidden, no last real folder: first folder", bothHidden, "images", {}, false, "A"},
        {"stale real folder is ignored while a folder was selected", bothHidden, "B", "B", true,
         "A"},
    };
    for (const Case& c : cases) {
        // All rows share one suite, so both keys are cleared first; a value left from the row
        // before would change the outcome.
        suite.remove(lastFolder);
        suite.remove(lastReal);
        if (c.selected)
            store(lastFolder, *idFor(*c.selected));
        if (c.realFolder)
            store(lastReal, *idFor(*c.realFolder));
        // B is deleted only from the list passed in; its identifier stays in the stored keys,
        // which is what makes them stale.
        const LiveFolders live = c.deleteB ? LiveFolders{a} : folders;
        auto model = mainModel(c.hidden);
        EXPECT_EQ(model->resolvedSelectionID(live), idFor(c.expected)) << c.name;
        // The stored choice must survive resolving, even when it is unusable at the moment.
        EXPECT_EQ(model->selectionID(), c.selected ? idFor(*c.selected) : std::nullopt)
            << c.name << ": resolving changes no selection";
    }
}

TEST_F(FolderSelectionModelTest, TheLastRealFolderMustMatchAsStoredText)
{
    store(lastFolder, images);
    // The selection key accepts this spelling, but the last real folder is compared as text. B
    // therefore does not match and the result is A, the first folder.
    suite.setString(lastReal, b->id().toString(QUuid::WithoutBraces)); // lower case
    EXPECT_EQ(mainModel(bothHidden)->resolvedSelectionID(folders), a->id());
}

TEST_F(FolderSelectionModelTest, NothingToShowResolvesToNothing)
{
    auto model = mainModel(bothHidden);
    store(lastFolder, images);
    store(lastReal, a->id());
    // With both smart folders hidden and no live folders there is no target at all, so every query
    // must give an empty result and not index into an empty list.
    EXPECT_FALSE(model->resolvedSelectionID({}));
    EXPECT_FALSE(model->slotTargetID(1, {}));
    EXPECT_FALSE(model->neighbourTargetID(1, {}));
    EXPECT_FALSE(model->neighbourTargetID(-1, {}));
    EXPECT_EQ(model->targetFolder({}), nullptr);
    EXPECT_FALSE(model->currentSmartFolder({}));
}

TEST_F(FolderSelectionModelTest, SelectingWritesItsOwnKeyAndTheRealFolderKeyForFoldersOnly)
{
    auto model = mainModel(noneHidden);
    QSignalSpy changed(model.get(), &FolderSelectionModel::selectionIDChanged);

    model->select(a->id());
    EXPECT_EQ(stored(lastFolder), uuidText(a->id()));
    EXPECT_EQ(stored(lastReal), uuidText(a->id()));

    model->select(images);
    EXPECT_EQ(stored(lastFolder), uuidText(images));
    EXPECT_EQ(stored(lastReal), uuidText(a->id())) << "a smart folder is no real folder";
    // Two changes so far: nothing to A, then A to images.
    EXPECT_EQ(changed.count(), 2);

    model->select(images);
    EXPECT_EQ(changed.count(), 2) << "the same selection again notifies nobody";

    model->select(std::nullopt);
    EXPECT_FALSE(model->selectionID());
    EXPECT_EQ(stored(lastFolder), uuidText(images)) << "selecting nothing writes nothing";
    EXPECT_EQ(stored(lastReal), uuidText(a->id()));
    // Images is still stored under the key, but the model's own selection is now empty, so the
    // result is the default, recents.
    EXPECT_EQ(model->resolvedSelectionID(folders), recents);
}

TEST_F(FolderSelectionModelTest, ThePanelFollowsTheMainWindowAndNeverWritesItsKeys)
{
    auto panel = panelModel(noneHidden);
    store(lastFolder, b->id());
    // The key was written after the panel was made, so B can only come from a read at the time of
    // the call.
    EXPECT_EQ(panel->resolvedSelectionID(folders), b->id()) << "the fallback is read each time";

    panel->repairSelection(folders);
    // The panel's own selection is empty here, yet its key must stay unwritten, or the panel would
    // stop following the main window.
    EXPECT_FALSE(stored(panelKey)) << "the panel never repairs on its own";

    panel->select(a->id());
    EXPECT_EQ(stored(panelKey), uuidText(a->id()));
    EXPECT_EQ(stored(lastFolder), uuidText(b->id())) << "the fallback key is never written";
    EXPECT_FALSE(stored(lastReal));
}

TEST_F(FolderSelectionModelTest, APanelSelectionOfAHiddenSmartFolderFallsThroughToTheMainWindow)
{
    store(panelKey, images);
    store(lastFolder, a->id());
    // Images is hidden, so the panel's own selection is unusable and the main window's A comes
    // next, ahead of the default.
    EXPECT_EQ(panelModel(imagesHidden)->resolvedSelectionID(folders), a->id());

    store(lastFolder, images); // hidden as well
    // Now both keys name the hidden images folder, which leaves the first visible smart folder.
    EXPECT_EQ(panelModel(imagesHidden)->resolvedSelectionID(folders), recents);
}

TEST_F(FolderSelectionModelTest, RepairStoresTheDefaultOnlyWhenTheSelectionIsUnusable)
{
    store(lastFolder, b->id());
    auto model = mainModel(bothHidden);
    // B is live, so this first repair has nothing to do.
    model->repairSelection(folders);
    EXPECT_EQ(stored(lastFolder), uuidText(b->id()));

    // B is gone and both smart folders are hidden, so A becomes the selection. It is a real
    // folder, so both keys take it.
    model->repairSelection({a});
    EXPECT_EQ(model->selectionID(), a->id());
    EXPECT_EQ(stored(lastFolder), uuidText(a->id()));
    EXPECT_EQ(stored(lastReal), uuidText(a->id()));

    model->setHiddenSmartRaw(imagesHidden);
    model->select(images); // hidden now
    // The hidden images folder is replaced by recents, now visible again. Recents is no real
    // folder, so the other key keeps A.
    model->repairSelection({a});
    EXPECT_EQ(stored(lastFolder), uuidText(recents));
    EXPECT_EQ(stored(lastReal), uuidText(a->id()));

    model->setHiddenSmartRaw(bothHidden);
    // Nothing can be selected any more: the model's selection is cleared, while the key keeps
    // recents from the step before.
    model->repairSelection({});
    EXPECT_FALSE(model->selectionID());
    EXPECT_EQ(stored(lastFolder), uuidText(recents)) << "no default, nothing written";
}

TEST_F(FolderSelectionModelTest, HiddenSmartFoldersNotifyOnlyRealChanges)
{
    auto model = mainModel(imagesHidden);
    QSignalSpy changed(model.get(), &FolderSelectionModel::hiddenSmartRawChanged);
    model->setHiddenSmartRaw(imagesHidden);
    EXPECT_EQ(changed.count(), 0);
    model->setHiddenSmartRaw(noneHidden);
    EXPECT_EQ(changed.count(), 1);
    // Smart folders come first, then the folders in list order; the slot and neighbour queries
    // count along this order.
    EXPECT_EQ(model->switchTargetIDs(folders), (QList<QUuid>{recents, images, a->id(), b->id()}));
}

TEST_F(FolderSelectionModelTest, SwitchTargetsListSmartFoldersThenFoldersAsStored)
{
    // A name with an ampersand and markup shows that targets carry the raw text; escaping is left
    // to whoever displays it.
    a->setName(QStringLiteral("Tom & Jerry <b>"));
    auto model = mainModel(noneHidden);
    const QList<SwitchTarget> targets = model->makeSwitchTargets(folders);
    ASSERT_EQ(targets.size(), 4);
    EXPECT_EQ(targets[0].id, recents);
    EXPECT_EQ(targets[0].iconName, QStringLiteral("clock"));
    EXPECT_FALSE(targets[0].name.isEmpty());
    EXPECT_EQ(targets[1].id, images);
    EXPECT_EQ(targets[1].iconName, QStringLiteral("photo.stack"));
    EXPECT_EQ(targets[2], (SwitchTarget{a->id(), QStringLiteral("Tom & Jerry <b>"),
                                        QStringLiteral("folder.fill")}));
    EXPECT_EQ(targets[3].id, b->id());

    AppActions bus;
    store(lastFolder, b->id());
    // A fresh model picks up the B stored just above, so the published selection can be checked
    // along with the list.
    auto loaded = mainModel(noneHidden);
    loaded->publishSwitchTargets(folders, bus);
    EXPECT_EQ(bus.switchTargets(), targets);
    EXPECT_EQ(bus.selectedTargetID(), b->id());
}

TEST_F(FolderSelectionModelTest, StepsWrapAroundBothEnds)
{
    const QUuid A = a->id();
    const QUuid B = b->id();
    struct Case {
        QString hidden;
        std::optional<QUuid> scope;
        std::optional<QUuid> next;
        std::optional<QUuid> previous;
    };
    // With images hidden the targets are recents, A, B: the step after B wraps to recents, and the
    // step before recents wraps to B. With only A and B left, both directions lead to the other
    // folder.
    const QList<Case> cases{
        {imagesHidden, B, recents, A}, {imagesHidden, recents, A, B},
        {imagesHidden, A, B, recents}, {noneHidden, recents, images, B},
        {bothHidden, A, B, B},         {bothHidden, B, A, A},
    };
    for (const Case& c : cases) {
        auto model = mainModel(c.hidden);
        model->select(c.scope);
        EXPECT_EQ(model->neighbourTargetID(1, folders), c.next) << uuidText(*c.scope).toStdString();
        EXPECT_EQ(model->neighbourTargetID(-1, folders), c.previous)
            << uuidText(*c.scope).toStdString();
        // Asking for a neighbour must not move there; the caller decides whether to select it.
        EXPECT_EQ(model->selectionID(), c.scope) << "a neighbour query selects nothing";
    }
}

TEST_F(FolderSelectionModelTest, ASingleTargetHasNoNeighbour)
{
    auto model = mainModel(bothHidden);
    model->select(a->id());
    // With one target, wrapping round would lead back to the same place, so the answer is nothing
    // and not A itself.
    EXPECT_FALSE(model->neighbourTargetID(1, {a}));
    EXPECT_FALSE(model->neighbourTargetID(-1, {a}));

    auto smartOnly = mainModel(imagesHidden);
    // The same holds when the single target is a smart folder, here recents with no live folders.
    EXPECT_FALSE(smartOnly->neighbourTargetID(1, {}));
}

TEST_F(FolderSelectionModelTest, AnUnknownScopeStepsFromTheFirstTarget)
{
    // Nothing selectable resolves to the default, the first target; a panel's stale
    // selection with a stale fallback does the same.
    auto model = mainModel(imagesHidden);
    // This identifier belongs to no target, so the scope resolves to recents. In recents, A, B the
    // next is then A, and the previous wraps to B.
    model->select(QUuid::createUuid());
    EXPECT_EQ(model->neighbourTargetID(1, folders), a->id());
    EXPECT_EQ(model->neighbourTargetID(-1, folders), b->id());
}

TEST_F(FolderSelectionModelTest, SlotsCountFromOneWithinTheTargets)
{
    auto model = mainModel(imagesHidden);
    // Three targets give slots 1 to 3; zero, a negative slot and one past the end give nothing and
    // do not wrap, unlike the neighbour steps.
    const QList<std::pair<int, std::optional<QUuid>>> slotCases{
        {-1, std::nullopt}, {0, std::nullopt}, {1, recents},
        {2, a->id()},       {3, b->id()},      {4, std::nullopt},
    };
    for (const auto& [slot, expected] : slotCases)
        EXPECT_EQ(model->slotTargetID(slot, folders), expected) << slot;
    EXPECT_FALSE(model->selectionID()) << "a slot query selects nothing";
}

TEST_F(FolderSelectionModelTest, CurrentScopeQueries)
{
    auto model = mainModel(imagesHidden);
    model->select(b->id());
    // With a real folder selected, the current folder and the target for new cards are the same.
    EXPECT_EQ(model->currentFolder(folders), b);
    EXPECT_EQ(model->currentFolderID(folders), b->id());
    EXPECT_EQ(model->targetFolder(folders), b);
    EXPECT_FALSE(model->currentSmartFolder(folders));

    model->select(recents);
    EXPECT_EQ(model->currentSmartFolder(folders), SmartFolder::recents);
    // A smart folder is no current folder, but new cards still need a real one, so targetFolder()
    // does not follow currentFolder() here.
    EXPECT_EQ(model->currentFolder(folders), nullptr);
    EXPECT_FALSE(model->currentFolderID(folders));
    EXPECT_EQ(model->targetFolder(folders), a) << "new cards go to the first folder";
}

TEST(FolderMenuItem, ChoosingACheckedRowSelectsItAgainAndAmpersandsStayText)
{
    int selected = 0;
    const FolderMenuItem row{QStringLiteral("R&D"), QStringLiteral("folder.fill"), true,
                             [&] { ++selected; }};
    // The row is already checked, yet each choice must run the callback; nothing may filter out a
    // repeat.
    row.choose();
    row.choose();
    EXPECT_EQ(selected, 2);
    // Qt menus read a single ampersand as a shortcut mark, so it is doubled to appear as text.
    EXPECT_EQ(row.menuText(), QStringLiteral("R&&D"));
}
