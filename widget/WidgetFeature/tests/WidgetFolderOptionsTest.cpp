/*
 * Checks the folder choices a widget's settings offer, how stored choices are turned back into
 * options, and how the switching intent stores a selection. The option tests feed a Reader in
 * place of the store, whose `fails` and `reads` let them set the outcome and see whether the store
 * was asked at all. The intent tests run on an in-memory suite and count the reload callback,
 * which has to run once after a valid id and not at all after a bad one.
 */
#include "WidgetFolderOptions.h"

#include "DefaultsSuite.h"
#include "ExtensionPreferences.h"
#include "L10n.h"
#include "MemoryDefaultsSuite.h"
#include "SelectWidgetFolderIntent.h"
#include "SmartFolder.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QUuid folderA(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"));
const QUuid folderB(QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}"));
const QUuid folderC(QStringLiteral("{CCCCCCCC-0000-0000-0000-000000000003}"));
const QUuid gone(QStringLiteral("{DDDDDDDD-0000-0000-0000-000000000004}"));
const QUuid automatic = WidgetFolderOption::automaticID();

// The store's folder list with the images smart folder hidden; counts its reads.
struct Reader {
    bool fails = false;
    int reads = 0;
    // The returned function points at this Reader, which must outlive it. It looks at `fails` when
    // called, so a test can change the outcome between calls.
    WidgetFolderOptions::FolderReader function()
    {
        return [this]() -> Result<QList<FolderSummary>> {
            ++reads;
            if (fails)
                return Error{QStringLiteral("posix"), 2, {}};
            return QList<FolderSummary>{FolderSummary(SmartFolder::recents),
                                        FolderSummary(folderA, QStringLiteral("Work")),
                                        FolderSummary(folderB, QStringLiteral("Home")),
                                        FolderSummary(folderC, QStringLiteral("Links"))};
        };
    }
};

// Reduces options to their ids, so order and duplicates can be compared without the names.
QList<QUuid> ids(const QList<WidgetFolderOption>& options)
{
    QList<QUuid> out;
    for (const auto& option : options)
        out.append(option.id);
    return out;
}

} // namespace

TEST(WidgetFolderOptions, TheAutomaticChoiceIsTheZeroIdNamedByTheTable)
{
    const WidgetFolderOption option = WidgetFolderOption::automatic();
    EXPECT_EQ(option.id, QUuid(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_EQ(option.name, l10n::text(QStringLiteral("intent.folder.auto")));
    EXPECT_TRUE(option.isAutomatic());
}

TEST(WidgetFolderOptions, SuggestsAutomaticThenEveryListedFolderAndOnlyAutomaticWhenUnreadable)
{
    Reader reader;
    const QList<WidgetFolderOption> options = WidgetFolderOptions::suggested(reader.function());
    EXPECT_EQ(ids(options), (QList<QUuid>{automatic, smartFolderId(SmartFolder::recents), folderA,
                                          folderB, folderC}));
    // The smart folder's summary was made without a name, so its name has to come from the text
    // table, unlike "Work", which is the folder's own.
    EXPECT_EQ(options[1].name, l10n::text(QStringLiteral("smartFolder.recents")));
    EXPECT_EQ(options[2].name, QStringLiteral("Work"));

    reader.fails = true;
    EXPECT_EQ(WidgetFolderOptions::suggested(reader.function()),
              QList<WidgetFolderOption>{WidgetFolderOption::automatic()});
}

TEST(WidgetFolderOptions, ResolvesStoredChoices)
{
    struct Case {
        const char* name;
        QList<QUuid> given;
        bool readerFails;
        QList<QUuid> expected;
        int reads;
    };
    // Automatic comes first and once, wherever it was given: {folderC, automatic, gone} turns into
    // {automatic, folderC, gone}. After a good read the other ids follow the reader's order and
    // unlisted ones drop out. After a failed read nothing tells a deleted folder from an unread
    // one, so `gone` stays. With nothing but automatic given, no read is needed and the count
    // stays 0.
    const QList<Case> cases = {
        {"automatic once, a deleted folder dropped", {automatic, gone, automatic}, false, {automatic}, 1},
        {"only automatic reads nothing", {automatic, automatic}, false, {automatic}, 0},
        {"in the reader's order", {folderC, folderA}, false, {folderA, folderC}, 1},
        {"each folder once", {folderB, folderB}, false, {folderB}, 1},
        {"unreadable keeps the ids as given", {folderC, automatic, gone}, true,
         {automatic, folderC, gone}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader;
        reader.fails = c.readerFails;
        const QList<WidgetFolderOption> options = WidgetFolderOptions::resolve(c.given, reader.function());
        EXPECT_EQ(ids(options), c.expected);
        EXPECT_EQ(reader.reads, c.reads);
        // Without a read there is no folder name to show, so the kept options carry the general
        // word for a folder.
        if (c.readerFails) {
            for (const auto& option : options) {
                if (!option.isAutomatic()) {
                    EXPECT_EQ(option.name, l10n::text(QStringLiteral("intent.folder.type")));
                }
            }
        }
    }
}

TEST(SelectWidgetFolderIntent, StoresTheFolderAsTheWidgetSelectionAndReloads)
{
    MemoryDefaultsSuite suite;
    int reloads = 0;
    EXPECT_TRUE(SelectWidgetFolderIntent(folderB).perform(suite, [&] { ++reloads; }));
    // The stored text is the upper-case id without braces, and selectedFolderID has to read that
    // same form back.
    EXPECT_EQ(suite.string(ExtensionPreferences::selectedFolderKey),
              QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"));
    EXPECT_EQ(ExtensionPreferences::selectedFolderID(suite), folderB);
    EXPECT_EQ(reloads, 1);
}

TEST(SelectWidgetFolderIntent, TextThatIsNoFolderIdChangesNothing)
{
    // Near misses matter here: the third text has braces, the fourth a leading space, and the last
    // ends in 11 digits where an id has 12. The intent takes the plain form alone.
    for (const QString& bad : {QString(), QStringLiteral("work"),
                               QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}"),
                               QStringLiteral(" BBBBBBBB-0000-0000-0000-000000000002"),
                               QStringLiteral("BBBBBBBB-0000-0000-0000-00000000000")}) {
        SCOPED_TRACE(bad.toStdString());
        MemoryDefaultsSuite suite;
        // A selection stored beforehand shows that bad text neither replaces nor clears it.
        ExtensionPreferences::setSelectedFolderID(folderA, suite);
        int reloads = 0;
        SelectWidgetFolderIntent intent;
        intent.folderID = bad;
        EXPECT_FALSE(intent.perform(suite, [&] { ++reloads; }));
        EXPECT_EQ(ExtensionPreferences::selectedFolderID(suite), folderA);
        EXPECT_EQ(reloads, 0);
    }
}
