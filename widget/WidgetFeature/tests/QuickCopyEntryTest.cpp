/*
 * Checks how a widget entry is built from library data, from a read that succeeds or fails, and
 * from the built-in demonstration. Most tests feed hand-made library data, or a reader that
 * records its arguments, so they need no store. The last one goes through the real loader and
 * changes the store file on disk between reads. The helpers supply a fixed folder list, numbered
 * cards and a capture of log messages.
 */
#include "QuickCopyEntry.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "L10n.h"
#include "SmartFolder.h"

#include <QFile>
#include <QMutex>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QUuid folderA(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"));
const QUuid folderB(QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}"));
// Appears in no folder list below, so a pin on it stands for a folder that no longer exists.
const QUuid deleted(QStringLiteral("{DDDDDDDD-0000-0000-0000-000000000003}"));
const QUuid recents = smartFolderId(SmartFolder::recents);

// Has more than one folder, and in a fixed order, because the tests compare an entry's tabs with
// this whole list.
QList<FolderSummary> listedFolders()
{
    return {FolderSummary(SmartFolder::recents), FolderSummary(folderA, QStringLiteral("Work")),
            FolderSummary(folderB, QStringLiteral("Home"))};
}

ExtensionClip card(int n)
{
    return ExtensionClip(QUuid::createUuid(), QStringLiteral("card %1").arg(n), QString(),
                         ClipType::text, QString(), false);
}

// Stands for what the library answers: the folder it settled on and its cards. The selected folder
// is passed on as given, so a test can let the library fall back to another folder than the pin.
ExtensionLibraryData showing(const std::optional<QUuid>& selected, int cards = 0)
{
    QList<ExtensionClip> clips;
    for (int i = 0; i < cards; ++i)
        clips.append(card(i));
    return ExtensionLibraryData(listedFolders(), selected, clips);
}

// Collects the warnings written while it lives.
class WarningCapture {
public:
    // Qt has one message handler for the whole process, so the earlier one is put back on
    // destruction. Captures must not overlap, since they share the static members.
    WarningCapture() { s_previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(s_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The category goes in front of the text so that a test can check which one a message was
        // logged under. Messages of every type are collected.
        s_lines.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        if (s_previous)
            s_previous(type, context, message);
    }
    // Static because Qt takes a plain function pointer as the handler, which carries no object.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

} // namespace

TEST(QuickCopyEntry, BuildsFromTheLibraryAndOffersSwitchingOnlyWithoutAPinInForce)
{
    struct Case {
        const char* name;
        std::optional<QUuid> pinned;
        std::optional<QUuid> shown;
        QString folderName;
        bool offersTabs;
    };
    // A pin is in force only when the folder shown is the pinned one. In the third row the pin is
    // gone and the library shows folder B, so the tabs return and the user can switch again.
    const QList<Case> cases = {
        {"no pin", std::nullopt, folderA, QStringLiteral("Work"), true},
        {"pin shown", folderA, folderA, QStringLiteral("Work"), false},
        {"pin deleted, library fell back", deleted, folderB, QStringLiteral("Home"), true},
        {"smart folder by its own name", std::nullopt, recents,
         l10n::text(QStringLiteral("smartFolder.recents")), true},
        {"pinned smart folder", recents, recents, l10n::text(QStringLiteral("smartFolder.recents")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuickCopyEntry entry(showing(c.shown, 3), c.pinned);
        EXPECT_EQ(entry.folderName, c.folderName);
        EXPECT_EQ(entry.tabs, c.offersTabs ? listedFolders() : QList<FolderSummary>());
        EXPECT_EQ(entry.currentFolderID, c.shown) << "the folder the library chose, not the pin";
        EXPECT_EQ(entry.cards.size(), 3);
        EXPECT_FALSE(entry.readFailed);
        EXPECT_FALSE(entry.reloadAfter());
    }
    // Guards the rows above: if the text were empty, comparing the names would prove little.
    EXPECT_NE(l10n::text(QStringLiteral("smartFolder.recents")), QString());
}

TEST(QuickCopyEntry, KeepsEveryCardTheLibraryGaveAndAnEmptyLibraryIsNoFailure)
{
    // Ten is the capacity of the largest family; the entry itself must not cut the list to a
    // smaller one.
    EXPECT_EQ(QuickCopyEntry(showing(folderA, 10), std::nullopt).cards.size(), 10);

    const QuickCopyEntry empty(ExtensionLibraryData(), std::nullopt);
    EXPECT_TRUE(empty.folderName.isEmpty());
    EXPECT_TRUE(empty.cards.isEmpty());
    EXPECT_TRUE(empty.tabs.isEmpty());
    EXPECT_FALSE(empty.currentFolderID);
    EXPECT_FALSE(empty.readFailed);
    EXPECT_FALSE(empty.reloadAfter()) << "an empty library never reloads on its own";
}

TEST(QuickCopyEntry, ReadsThePinElseTheSelectionWithTheSelectionAsFallback)
{
    struct Case {
        std::optional<QUuid> pinned, selected, askedFolder, askedFallback;
    };
    // The pin, if set, is the folder asked for and the selection is the fallback. Without a pin
    // the selection fills both places, as in the second row.
    const QList<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, folderB, folderB, folderB},
        {folderA, std::nullopt, folderA, std::nullopt},
        {folderA, folderB, folderA, folderB},
    };
    for (const Case& c : cases) {
        std::optional<QUuid> folder, fallback;
        int calls = 0;
        QuickCopyEntry::reading(c.pinned, c.selected,
                                [&](const std::optional<QUuid>& f, const std::optional<QUuid>& b)
                                    -> Result<ExtensionLibraryData> {
                                    ++calls;
                                    folder = f;
                                    fallback = b;
                                    return showing(f);
                                });
        // One call only: the fallback is left to the library and not tried through a second read.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(folder, c.askedFolder);
        EXPECT_EQ(fallback, c.askedFallback);
    }
}

TEST(QuickCopyEntry, AFailedReadGivesTheFailureEntryRetriedAfterFiveMinutesAndLogsNoContent)
{
    WarningCapture warnings;
    const QuickCopyEntry entry = QuickCopyEntry::reading(
        folderA, std::nullopt, [](const auto&, const auto&) -> Result<ExtensionLibraryData> {
            // The message quotes made-up card text, as a database error might. The log checks
            // below expect the domain and code to be written and this text to be left out.
            return Error{QStringLiteral("sqlite"), 11, QStringLiteral("malformed near 'my secret note'")};
        });

    EXPECT_TRUE(entry.readFailed);
    EXPECT_TRUE(entry.folderName.isEmpty());
    EXPECT_TRUE(entry.cards.isEmpty());
    EXPECT_TRUE(entry.tabs.isEmpty());
    EXPECT_FALSE(entry.currentFolderID);
    // Stops the test here if there is no reload time, since the next line dereferences it.
    ASSERT_TRUE(entry.reloadAfter());
    // Measured from the entry's own date and not from the current time, so the comparison is
    // exact.
    EXPECT_EQ(*entry.reloadAfter(), entry.date.addSecs(300));

    const QString logged = warnings.lines().join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("PinoraWidget.library"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("sqlite:11"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("secret"))) << logged.toStdString();
}

TEST(QuickCopyEntry, TheDemonstrationShowsFourSampleCardsAndNeverReloads)
{
    const QuickCopyEntry demo = QuickCopyEntry::demo();
    // An assertion and not an expectation, because the loop below indexes four cards.
    ASSERT_EQ(demo.cards.size(), 4);
    const QList<ClipType> types = {ClipType::text, ClipType::text, ClipType::richText,
                                   ClipType::color};
    for (int i = 0; i < 4; ++i) {
        // The sample ids are fixed and count from 1, so card 0 has the id ending in 1 and card 3
        // the one ending in 4.
        EXPECT_EQ(demo.cards[i].id, QUuid(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i + 1)));
        EXPECT_EQ(demo.cards[i].type, types[i]);
        EXPECT_TRUE(demo.cards[i].canonicalUTI.isEmpty());
        EXPECT_FALSE(demo.cards[i].isAwaitingContent);
        EXPECT_FALSE(demo.cards[i].title.startsWith(QStringLiteral("widget.demo")))
            << "titles come from the string table";
    }
    // The colour card needs a preview that parses as a colour to show a swatch.
    EXPECT_EQ(demo.cards[3].previewText, QStringLiteral("#2ACCFF"));
    EXPECT_EQ(demo.folderName, l10n::text(QStringLiteral("widget.demo.folder")));
    EXPECT_TRUE(demo.tabs.isEmpty());
    EXPECT_FALSE(demo.currentFolderID);
    EXPECT_FALSE(demo.reloadAfter());
}

// Takes one loader through three states of the same file: absent, filled with junk, and properly
// created. Their order matters, as each step prepares the disk for the next.
TEST(QuickCopyEntry, AStoreNotMadeYetIsEmptyAndADamagedOneAFailedRead)
{
    ASSERT_TRUE(AppGroup::containerPath());
    const QString store = ClipStore::configuration(AppGroup::identifier).url;
    const auto load = QuickCopyEntry::libraryLoader(10);
    // A store left by an earlier test would hide the case of none existing.
    QFile::remove(store);

    const QuickCopyEntry none = QuickCopyEntry::reading(std::nullopt, std::nullopt, load);
    EXPECT_FALSE(none.readFailed) << "Pinora has not run yet: nothing to show, nothing wrong";
    EXPECT_FALSE(none.reloadAfter());

    QFile damaged(store);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Repeated bytes of one letter form no valid store, so the file exists but cannot be read as
    // one.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    const QuickCopyEntry failed = QuickCopyEntry::reading(std::nullopt, std::nullopt, load);
    EXPECT_TRUE(failed.readFailed);
    EXPECT_TRUE(failed.reloadAfter());
    // The junk must go first, so that the container below is created anew and not opened on top of
    // it.
    QFile::remove(store);

    ASSERT_TRUE(ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier)));
    const QuickCopyEntry made = QuickCopyEntry::reading(std::nullopt, std::nullopt, load);
    EXPECT_FALSE(made.readFailed);
    // With neither pin nor selection the library still settles on a folder, here the recents.
    EXPECT_EQ(made.currentFolderID, smartFolderId(SmartFolder::recents))
        << "an empty store still lists the visible smart folders";
}
