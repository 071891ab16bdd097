/*
 * Exercises CardEditorSheet against two kinds of store. The EditorSheet tests use an in-memory
 * library with scripted assets to check what each card type shows, how awaited content arrives and
 * which preview an image card gets. The EditorSheetBusyStore tests use a store on disk whose write
 * lease a child process holds, to check that saving waits without blocking, keeps the text on
 * failure and writes nothing once the sheet is gone. Asynchronous steps are either awaited
 * directly or polled for up to five seconds with the event loop running.
 */
#include "CardEditorSheet.h"

#include "support/MemoryStore.h"

#include "../../tests/DiskStore.h"
#include "../../tests/MemoryLibrary.h"
#include "../../tests/ScriptedAssets.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "L10n.h"
#include "QmlHarness.h"
#include "StoreLease.h"
#include "StoreWrite.h"
#include "support/LeaseHolder.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)

using namespace pinora;
using namespace pinora::testing;
using Area = CardEditorSheet::ContentArea;

namespace {

// Encodes a plain one-colour image in memory, so a test can choose exact pixel sizes without image
// files of its own.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sheet's loads run to their end.
QCoro::Task<bool> loaded(CardEditorSheet& sheet)
{
    auto loading = sheet.loadContent();
    co_await loading;
    co_return true;
}

// The library base supplies the context, the inbox and addCard(); the fixture adds an image store
// and the assets that read from it.
class EditorSheet : public ::testing::Test, public MemoryLibrary {
protected:
    // Empty content together with a blob identifier is what makes a text or link card count as
    // awaited. It is saved at once, so the sheet starts from a stored card.
    std::shared_ptr<ClipCard> awaitedCard(ClipType type)
    {
        auto card = addCard(QString(), type);
        card->setBlobID(QStringLiteral("on-the-server"));
        EXPECT_TRUE(context->save().ok());
        return card;
    }

    // Declared before assets, because members are built in this order and assets is built from it.
    ImageStore files{makeTempDir()};
    ScriptedAssets assets{files};
};

TEST_F(EditorSheet, ContentAreaAndNoteFollowTheCardType)
{
    auto other = addCard("data", ClipType::other);
    other->setCanonicalUTI(QStringLiteral("com.example.sketch"));
    struct Case {
        std::shared_ptr<ClipCard> card;
        Area area;
        bool hasNote;
        QString noteMentions;
    };
    // The checks after the loop pick the rich text card as cases[5] and the awaited text card as
    // cases[7], so a row added before them shifts those indexes. An empty noteMentions means that
    // the note's wording is not checked for that row.
    const Case cases[] = {
        {nullptr, Area::TextEditor, false, {}},
        {addCard("plain", ClipType::text), Area::TextEditor, false, {}},
        {addCard("https://a.example", ClipType::link), Area::TextEditor, false, {}},
        {addCard("#ff0000", ClipType::color), Area::TextEditor, false, {}},
        {addCard(QString(), ClipType::image), Area::ImagePreview, true,
         l10n::text("clipType.image")},
        {addCard("<p>Hi <b>there</b></p>", ClipType::richText), Area::LockedText, true,
         l10n::text("clipType.richText")},
        {other, Area::LockedText, true, {}},
        {awaitedCard(ClipType::text), Area::DownloadRow, true, {}},
        {awaitedCard(ClipType::link), Area::DownloadRow, true, {}},
    };
    for (const Case& c : cases) {
        CardEditorSheet sheet(*context, assets, inbox, c.card);
        // Prepares the editor alone rather than the sheet: the snapshot is taken, but no preview
        // or download starts that could change the area under the checks.
        sheet.editor()->prepare();
        const QString what = c.card ? c.card->content() : QStringLiteral("new card");
        EXPECT_EQ(sheet.contentArea(), c.area) << what.toStdString();
        EXPECT_EQ(!sheet.note().isEmpty(), c.hasNote) << what.toStdString();
        if (!c.noteMentions.isEmpty()) {
            EXPECT_TRUE(sheet.note().contains(c.noteMentions)) << sheet.note().toStdString();
        }
        EXPECT_EQ(sheet.sheetTitle(),
                  l10n::text(c.card ? "editor.title.edit" : "editor.title.new"));
    }

    CardEditorSheet rich(*context, assets, inbox, cases[5].card);
    rich.editor()->prepare();
    EXPECT_EQ(rich.lockedText(), "Hi there") << "rich text shows its plain text, verbatim";
    CardEditorSheet awaited(*context, assets, inbox, cases[7].card);
    awaited.editor()->prepare();
    EXPECT_EQ(awaited.note(), l10n::text("editor.contentDownloadingNote"));
}

// Holds the download at a gate so the sheet can be looked at while it is under way, then opens the
// gate and checks what the arrival changed. The second half repeats this with a download that
// brings no text.
TEST_F(EditorSheet, AwaitedContentArrivesIntoTheEditorAndKeepsATypedTitle)
{
    auto card = awaitedCard(ClipType::text);
    assets.gate = std::make_shared<Gate>();
    assets.arrivingText = QStringLiteral("arrived text");
    CardEditorSheet sheet(*context, assets, inbox, card);
    sheet.prepare();
    EXPECT_TRUE(sheet.downloadingContent());
    EXPECT_EQ(sheet.contentArea(), Area::DownloadRow);
    EXPECT_TRUE(sheet.canSave()) << "the title of an awaited card can be saved meanwhile";

    // Typed before the gate opens, so the arriving content meets an unsaved title and has to fill
    // in the body without replacing it.
    sheet.editor()->setTitle(QStringLiteral("typed meanwhile"));
    assets.gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.downloadingContent(); }, 5000));
    EXPECT_EQ(sheet.contentArea(), Area::TextEditor);
    EXPECT_EQ(sheet.editor()->content(), "arrived text");
    EXPECT_EQ(sheet.editor()->title(), "typed meanwhile");

    // A download that brings nothing leaves the sheet as it was.
    auto stuck = awaitedCard(ClipType::link);
    assets.gate = std::make_shared<Gate>();
    // With no text to deliver, the download still ends and downloadingContent goes back to false,
    // but the card remains an awaited one.
    assets.arrivingText.reset();
    CardEditorSheet failing(*context, assets, inbox, stuck);
    failing.prepare();
    assets.gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.downloadingContent(); }, 5000));
    EXPECT_EQ(failing.contentArea(), Area::DownloadRow);
    EXPECT_EQ(failing.editor()->title(), "Title");
}

// Goes through the sources of a preview in turn: a large original, a thumbnail alone, neither, and
// an original that cannot be decoded. Each load is awaited to its end, so the checks need no
// polling.
TEST_F(EditorSheet, ImagePreviewIsReducedAndFallsBackToTheThumbnail)
{
    auto large = addCard(QString(), ClipType::image);
    ASSERT_TRUE(files.store(pngOf({3000, 1500}, Qt::red), large->id(), BlobKind::original));
    CardEditorSheet sheet(*context, assets, inbox, large);
    sheet.editor()->prepare();
    await(loaded(sheet));
    ASSERT_TRUE(sheet.hasImage());
    // 3000x1500 is reduced by a factor of 0.4 on both sides, which keeps the 2:1 shape.
    EXPECT_EQ(sheet.image().size(), QSize(1200, 600));

    // No original here and none to be had: the thumbnail; with neither, no preview.
    auto thumbOnly = addCard(QString(), ClipType::image);
    ASSERT_TRUE(files.store(pngOf({80, 40}, Qt::blue), thumbOnly->id(), BlobKind::thumbnail));
    CardEditorSheet fromThumb(*context, assets, inbox, thumbOnly);
    fromThumb.editor()->prepare();
    await(loaded(fromThumb));
    // The thumbnail keeps its own size; a small image is not enlarged at this stage.
    EXPECT_EQ(fromThumb.image().size(), QSize(80, 40));

    auto bare = addCard(QString(), ClipType::image);
    CardEditorSheet none(*context, assets, inbox, bare);
    QSignalSpy images(&none, &CardEditorSheet::imageChanged);
    none.editor()->prepare();
    await(loaded(none));
    EXPECT_FALSE(none.hasImage());
    // A load that finds nothing must not signal either, since the image was empty before and still
    // is.
    EXPECT_EQ(images.count(), 0);

    // Bytes that are no image show no preview rather than failing.
    auto garbage = addCard(QString(), ClipType::image);
    ASSERT_TRUE(files.store(QByteArray(5000, 'g'), garbage->id(), BlobKind::original));
    CardEditorSheet broken(*context, assets, inbox, garbage);
    broken.editor()->prepare();
    await(loaded(broken));
    EXPECT_FALSE(broken.hasImage());
}

// Another process holds the store's "write" lease: Save waits in line without stopping
// the window, ends in the save-failed alert with the text kept, and works once the store
// is free.
TEST(EditorSheetBusyStore, SaveWaitsOffTheWindowThreadAndKeepsTheText)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    ScriptedAssets assets{ImageStore(makeTempDir())};
    auto card = ClipCard::make("Title", "old", ClipType::text, store.inbox);
    card->setFolderID(store.inbox->id());
    store.context->insert(card);
    ASSERT_TRUE(store.context->save().ok());

    CardEditorSheet sheet(*store.context, assets, store.inbox, card);
    QSignalSpy closed(&sheet, &CardEditorSheet::closeRequested);
    sheet.prepare();
    // The body is read on the thread pool; the text editor shows once it is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.edited().has_value(); }, 5000));
    // Typed only after the snapshot is in, because a stored card has none to edit against until
    // its body has been read.
    sheet.editor()->setContent(QStringLiteral("new text"));

    // The lease has to stay taken for longer than an edit's patience; were it freed sooner, the
    // save would go through and the failure checks below would not hold.
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    sheet.save();
    // True as soon as save() returns, before the event loop has run, so there is no moment in
    // which a second Save could start.
    EXPECT_TRUE(sheet.isSaving());
    EXPECT_FALSE(sheet.canSave()) << "a second Save while the first waits";
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSaving(); }, 5000));
    // An edit waits about a second, which at one tick every 20 ms leaves room for some 50 ticks.
    // Asking for 20 allows for a slow machine, while a blocked window thread would fall far short.
    EXPECT_GE(ticks, 20) << "the window's event loop kept running during the wait";
    EXPECT_TRUE(sheet.editor()->saveFailed());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(sheet.editor()->content(), "new text");
    // The new text stays in the editor only; the card itself must not take it on when the save
    // fails.
    EXPECT_EQ(card->content(), "old");

    holder.reset();
    // Clears the flag as closing the alert would, so the second attempt starts without the first
    // one's failure.
    sheet.editor()->setSaveFailed(false);
    sheet.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
    EXPECT_EQ(store.storedCards().first()->content(), "new text");
    EXPECT_FALSE(StoreWrite::isHeld(store.configuration)) << "the adopted lease was given up";

    // A new card waits the same way and lands in the folder.
    CardEditorSheet fresh(*store.context, assets, store.inbox, nullptr);
    QSignalSpy freshClosed(&fresh, &CardEditorSheet::closeRequested);
    // The text has whitespace around it, which must not stop the card from being saved. How it is
    // stored is not checked here, only that a second card exists.
    fresh.editor()->setContent(QStringLiteral("  a new note \n"));
    // Works without prepare(), since a new card has no stored body to read first.
    fresh.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return freshClosed.count() == 1; }, 5000));
    EXPECT_EQ(store.storedCards().size(), 2);
}

// Destroys the sheet while its save is still in line for the lease, then waits until the lease can
// be taken here and checks that no card was stored.
TEST(EditorSheetBusyStore, ClosingTheSheetDuringTheWaitWritesNothing)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    ScriptedAssets assets{ImageStore(makeTempDir())};
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose, 300);
    // Held by pointer so that the test can choose the moment of destruction, in the middle of the
    // wait.
    auto sheet = std::make_unique<CardEditorSheet>(*store.context, assets, store.inbox, nullptr);
    sheet->editor()->setContent(QStringLiteral("never saved"));
    sheet->save();
    sheet.reset();
    // The holder lets go after 300 ms; the dropped save then gets the lease in line and
    // must give it up again without writing.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // An acquisition can succeed as a call and still bring no lease while another holder
            // has it, so both the result and its value are checked.
            auto lease = StoreLease::acquire(store.configuration, StoreLease::writePurpose);
            return lease.ok() && lease->has_value();
        },
        5000));
    EXPECT_TRUE(store.storedCards().isEmpty());
}

} // namespace
