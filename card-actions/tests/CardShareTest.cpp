/*
 * Checks how a card becomes a file that can be exported, opened or put on the clipboard, and what
 * the user is told when it does not. CardCopyFeedback prepares the file and keeps the mark shown
 * on the card, CardShareActions::share takes that file where the caller asked, and exportToPlace
 * writes it to a chosen destination. ScriptedAssets stands between them and the image bytes: with
 * a gate set, a load stays suspended until the test opens it, which leaves time to delete the card
 * or start another copy. The last tests pin down how destinations are resolved and when an
 * existing file may be replaced.
 */
#include "CardCopyFeedback.h"
#include "CardShareActions.h"

#include "ClipCard.h"
#include "Folder.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "MemoryLibrary.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Kind = CardCopyFeedback::Kind;

namespace {

// MemoryLibrary is a base, so its context and inbox exist before the members below are built.
class CardShare : public ::testing::Test, public MemoryLibrary {
protected:
    std::shared_ptr<ClipCard> addImage(const QString& title)
    {
        auto card = addCard(QString(), ClipType::image, inbox, title);
        card->setCanonicalMime("image/png");
        // addCard() has already saved the card; this second save stores the mime type set since.
        EXPECT_TRUE(context->save().ok());
        return card;
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing file fails the comparison with
        // its expected bytes instead of stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    // Built from the pasteboard and the assets, which therefore have to be declared before it.
    CardCopyFeedback feedback{board, assets, nullptr};
    // Only the temporary directory above it is made here; `share-exports` itself is left for the
    // code under test to create.
    QString root = QDir(makeTempDir()).filePath("share-exports");
};

TEST_F(CardShare, ImageIsWrittenUnderItsNameAndCanBeExportedAndCopied)
{
    auto card = addImage("Shot/1");
    ASSERT_TRUE(assets.store().store("png bytes", card->id(), BlobKind::original));

    const auto path = await(feedback.prepareShareFile(card, root));
    ASSERT_TRUE(path.has_value());
    // The slash in the title would start a subdirectory, so it becomes a dash, and the extension
    // comes from the mime type: `Shot/1` with image/png gives `Shot-1.png`.
    EXPECT_EQ(QFileInfo(*path).fileName(), "Shot-1.png");
    EXPECT_EQ(read(*path), "png bytes");
    // The mark shown during the preparation is gone once the file is ready.
    EXPECT_FALSE(feedback.kind().has_value());

    const QString exported = QDir(makeTempDir()).filePath("chosen.png");
    EXPECT_TRUE(CardShareActions::exportTo(*path, exported, CardShareActions::Existing::keep));
    EXPECT_EQ(read(exported), "png bytes");

    ASSERT_TRUE(CardShareActions::copyFile(*path, board));
    // The clipboard gets the file's address in encoded form, not the image bytes.
    EXPECT_EQ(board.items().first().data(TypeId::fileUrl), QUrl::fromLocalFile(*path).toEncoded());
}

TEST_F(CardShare, MissingImageShowsShareFailed)
{
    auto card = addImage(QString());
    // A blob id with no bytes in the store: the image has to be loaded, and with no arriving bytes
    // scripted the load brings nothing.
    card->setBlobID("remote");
    ASSERT_TRUE(context->save().ok());
    assets.gate = std::make_shared<Gate>();
    auto preparing = feedback.prepareShareFile(card, root);
    // The task runs as soon as it is called and stops at the closed gate, so the mark can be seen
    // before anything is awaited.
    EXPECT_EQ(feedback.kind(), Kind::preparingShare);
    assets.gate->open();
    EXPECT_FALSE(await(std::move(preparing)).has_value());
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::shareFailed);
}

TEST_F(CardShare, CardDeletedWhileItsFileIsPreparedShowsNothingAndLeavesNoFile)
{
    auto card = addImage("Gone");
    assets.gate = std::make_shared<Gate>();
    // Bytes do arrive in this test, so the missing file is owed to the deletion and not to a
    // failed load.
    assets.arrivingBytes = QByteArray("bytes");
    auto preparing = feedback.prepareShareFile(card, root);
    // Removed while the preparation is suspended at the gate; it must look at the card again when
    // it resumes.
    context->remove(card);
    ASSERT_TRUE(context->save().ok());
    assets.gate->open();
    EXPECT_FALSE(await(std::move(preparing)).has_value());
    EXPECT_FALSE(feedback.kind().has_value());
    // A share file lives in a directory named after the card's id in upper case without braces. If
    // that layout changes, this path must follow, or the check passes without looking in the right
    // place.
    EXPECT_FALSE(QFileInfo::exists(
        QDir(root).filePath(card->id().toString(QUuid::WithoutBraces).toUpper() + "/Gone.png")));
}

TEST_F(CardShare, TextCardsHaveNoShareFile)
{
    auto text = ClipCard::make("t", "words", ClipType::text, inbox);
    context->insert(text);
    ASSERT_TRUE(context->save().ok());
    // prepareShareFile() serves no file for a text card, although share() does write one for it,
    // as the next test shows.
    EXPECT_FALSE(await(feedback.prepareShareFile(text, root)).has_value());
}

using Way = CardShareActions::Way;

QByteArray uriListOn(const MemoryPasteboard& board)
{
    // An empty pasteboard and an item without a file address both give an empty array, so first()
    // is not called on an empty list.
    return board.items().isEmpty()
               ? QByteArray()
               : board.items().first().data(TypeId::fileUrl).value_or(QByteArray());
}

TEST_F(CardShare, EachWayTakesATextCardsFileWhereAsked)
{
    auto card = addCard("hello there", ClipType::text, inbox, "Notes/today");
    const CardShareActions::Services services{&feedback, &board, root};

    const auto exported = await(CardShareActions::share(card, Way::exportFile, services));
    ASSERT_TRUE(exported.exportFile.has_value());
    EXPECT_TRUE(exported.problem.isEmpty());
    EXPECT_EQ(read(*exported.exportFile), "hello there");
    // Only the start of the name is fixed here: `Notes/today` must become `Notes-today`, whatever
    // follows it.
    EXPECT_TRUE(QFileInfo(*exported.exportFile).fileName().startsWith("Notes-today"));

    const auto copied = await(CardShareActions::share(card, Way::copyFile, services));
    EXPECT_FALSE(copied.exportFile.has_value());
    EXPECT_TRUE(copied.problem.isEmpty());
    // The address on the clipboard equals the path exported before, so sharing the same card a
    // second time arrives at the same file name.
    EXPECT_EQ(uriListOn(board), QUrl::fromLocalFile(*exported.exportFile).toEncoded());

    context->remove(card);
    ASSERT_TRUE(context->save().ok());
    // A deleted card yields neither a file nor a problem; the caller tells this quiet end from a
    // failure by the empty `problem`.
    const auto gone = await(CardShareActions::share(card, Way::exportFile, services));
    EXPECT_FALSE(gone.exportFile.has_value()) << "a deleted card has nothing to share";
    EXPECT_TRUE(gone.problem.isEmpty());

    EXPECT_EQ(CardShareActions::wayNamed(u"showInFolder"), Way::showInFolder);
    EXPECT_FALSE(CardShareActions::wayNamed(u"print").has_value());
}

// Opening a shared rich-text card must never hand its HTML to a browser, which would run
// the page's scripts from a local file: it leaves as its plain text, in a text file.
TEST_F(CardShare, RichTextLeavesAsItsPlainTextInATextFile)
{
    // The page carries two scripts, one in the head and one in an image's error handler, so
    // dropping script elements alone would still let `alert` through.
    auto card = addCard("<html><head><script>alert(1)</script></head><body><p>Hello "
                        "<b>there</b></p><img src=\"x\" onerror=\"alert(2)\"></body></html>",
                        ClipType::richText, inbox, "Page");
    // The type alone does not make the card HTML here; the identifier and mime type are set as
    // well, so a file named after them would end in something other than `.txt`.
    card->setCanonicalUTI("public.html");
    card->setCanonicalMime("text/html");
    ASSERT_TRUE(context->save().ok());
    const CardShareActions::Services services{&feedback, &board, root};

    const auto exported = await(CardShareActions::share(card, Way::exportFile, services));
    ASSERT_TRUE(exported.exportFile.has_value());
    EXPECT_EQ(QFileInfo(*exported.exportFile).fileName(), "Page.txt");
    const QByteArray written = read(*exported.exportFile);
    EXPECT_TRUE(written.contains("Hello there")) << written.constData();
    // No angle bracket at all may be left, which rules out a text file that still holds markup.
    EXPECT_FALSE(written.contains("<")) << written.constData();
    EXPECT_FALSE(written.contains("alert")) << written.constData();
}

TEST_F(CardShare, AFailureSaysWhetherTheCardAlreadyShowsIt)
{
    // The image's bytes never come: the card shows shareFailed, the caller need not.
    auto image = addImage("Shot");
    image->setBlobID("remote");
    ASSERT_TRUE(context->save().ok());
    const auto missing =
        await(CardShareActions::share(image, Way::open, {&feedback, &board, root}));
    EXPECT_EQ(missing.problem, "card.share.failed");
    // Tells the caller that the card carries the mark already, so a second message would only
    // repeat it.
    EXPECT_TRUE(missing.shownOnCard);
    EXPECT_EQ(feedback.kindForCard(image->id()), Kind::shareFailed);

    // A text's file cannot be written where the share files go: only the caller can say so.
    const QString blocked = QDir(makeTempDir()).filePath("not-a-directory");
    // An ordinary file stands where the share directory should go, so no directory can be created
    // at that path and the write has to fail.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto text = addCard("words", ClipType::text);
    const auto unwritable =
        await(CardShareActions::share(text, Way::copyFile, {&feedback, &board, blocked}));
    EXPECT_EQ(unwritable.problem, "card.share.failed");
    EXPECT_FALSE(unwritable.shownOnCard);
    EXPECT_TRUE(board.items().isEmpty()) << "nothing half-made reaches the clipboard";
}

TEST_F(CardShare, AShareThatANewerCopyTookOverEndsQuietly)
{
    auto image = addImage("Shot");
    image->setBlobID("remote");
    ASSERT_TRUE(context->save().ok());
    auto other = addCard("other", ClipType::text);
    // A timer that does nothing keeps the copied mark from being cleared before the last line
    // looks at it.
    feedback.setClearTimer([](int, QObject*, std::function<void()>) {});
    assets.gate = std::make_shared<Gate>();
    assets.arrivingBytes = QByteArray("png bytes");
    auto sharing = CardShareActions::share(image, Way::exportFile, {&feedback, &board, root});
    // The second copy starts while the share is suspended at the gate and finishes before the gate
    // opens, so the share wakes up to find that the feedback belongs to another card.
    auto copying = feedback.copy(other);
    EXPECT_EQ(await(std::move(copying)), CardCopyFeedback::CopyResult::copied);
    assets.gate->open();
    const auto outcome = await(std::move(sharing));
    // The image bytes did arrive, but a share that was overtaken returns no file and no problem,
    // and leaves the newer mark alone.
    EXPECT_FALSE(outcome.exportFile.has_value());
    EXPECT_TRUE(outcome.problem.isEmpty());
    EXPECT_EQ(feedback.kindForCard(other->id()), Kind::copied) << "the newer copy keeps its mark";
}

// Every place the user chose is written, or they are told why not. The file chooser hands a
// typed name back bare (no scheme, relative to the folder it showed); it is never written
// relative to the program's working directory.
TEST_F(CardShare, ExportingToAPlaceWritesItOrSaysWhyNot)
{
    auto card = addCard("kept words", ClipType::text);
    const auto made =
        await(CardShareActions::share(card, Way::exportFile, {&feedback, &board, root}));
    ASSERT_TRUE(made.exportFile.has_value());
    const QString dir = makeTempDir();
    // An empty directory of its own, made the current one below, so a name resolved against the
    // working directory would leave a file that the end of the test finds.
    const QString workingDir = makeTempDir();
    const QString startedIn = QDir::currentPath();
    // The current directory belongs to the whole process, so the one the test started in is put
    // back on its last line.
    ASSERT_TRUE(QDir::setCurrent(workingDir));
    const QUrl shown = QUrl::fromLocalFile(dir);

    struct Case {
        const char* what;
        QUrl destination;
        QUrl folder;
        QString failure;
        // Where the words land, relative to `dir`; none: nowhere.
        QString writtenAs;
    };
    // A bare name is parsed as a URL first: `typed name #2.txt` splits into the path `typed name `
    // and the fragment `2.txt`, and the two have to be joined again or the file loses half its
    // name. `file:Pinora.txt` has a scheme but a relative path, so it too is placed in the folder
    // shown. A full path needs no folder; a bare name without one has nowhere to go and is refused
    // as not local.
    const Case cases[] = {
        {"a chosen file", QUrl::fromLocalFile(dir + "/out.txt"), shown, {}, "out.txt"},
        {"a name typed into the chooser", QUrl("typed name #2.txt"), shown, {}, "typed name #2.txt"},
        {"the proposed name, relative", QUrl("file:Pinora.txt"), shown, {}, "Pinora.txt"},
        {"a path typed in full", QUrl(dir + "/full.txt"), QUrl(), {}, "full.txt"},
        {"a folder that is not there", QUrl::fromLocalFile(dir + "/missing/out.txt"), shown,
         "share.export.failed", {}},
        {"no local place", QUrl("https://example.com/out.txt"), shown, "share.export.notLocal",
         {}},
        {"a typed name without a folder shown", QUrl("lost.txt"), QUrl(),
         "share.export.notLocal", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(await(CardShareActions::exportToPlace(*made.exportFile, c.destination, c.folder)),
                  c.failure);
        // A refused case names no file; its check is the failure text above and the file count
        // after the loop.
        if (!c.writtenAs.isEmpty()) {
            EXPECT_EQ(read(dir + u'/' + c.writtenAs), "kept words");
        }
    }
    EXPECT_TRUE(QDir(workingDir).isEmpty()) << "nothing lands in the working directory";
    // Four of the seven cases write: `out.txt`, `typed name #2.txt`, `Pinora.txt` and `full.txt`.
    // A fifth file would mean that a refused case left something behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 4);
    ASSERT_TRUE(QDir::setCurrent(startedIn));
}

// A file already at the place chosen stays byte for byte as it was until the user agrees to
// replace it, whenever it got there: before the chooser closed, or between the question and
// the write. Nothing of the export is left beside it.
TEST_F(CardShare, AnExportReplacesAFileThereOnlyWhenTheUserAgreed)
{
    using CardShareActions::Existing;
    auto card = addCard("kept words", ClipType::text);
    const auto made =
        await(CardShareActions::share(card, Way::exportFile, {&feedback, &board, root}));
    ASSERT_TRUE(made.exportFile.has_value());
    const QString dir = makeTempDir();
    // 42 bytes against the 10 of `kept words`, so even a partial overwrite would change what is
    // read back.
    const QByteArray users(42, 'u');
    const auto place = [&](const QString& name) {
        const QString path = dir + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(users);
        return path;
    };
    const QString kept = place("notes.txt");
    const QString link = dir + "/link.txt";
    // The link's target does not exist. QFileInfo::exists() follows links and would call this
    // place free, so the export has to notice the link itself.
    ASSERT_TRUE(QFile::link(dir + "/nowhere.txt", link));

    struct Case {
        const char* what;
        QUrl destination;
        QUrl folder;
        Existing existing;
        QString outcome;
    };
    const QString exists = QString::fromLatin1(CardShareActions::existsProblem);
    const Case cases[] = {
        {"a chosen file", QUrl::fromLocalFile(kept), {}, Existing::keep, exists},
        {"a typed name", QUrl("notes.txt"), QUrl::fromLocalFile(dir), Existing::keep, exists},
        {"a link to nowhere", QUrl::fromLocalFile(link), {}, Existing::keep, exists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(await(CardShareActions::exportToPlace(*made.exportFile, c.destination, c.folder,
                                                        c.existing)),
                  c.outcome);
        // Compared after each case, the link's too, so a case that touched the file is the one
        // named in the trace.
        EXPECT_EQ(read(kept), users);
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/nowhere.txt")) << "nothing is written through a link";
    // Qt lists a broken link only with the System filter, and Hidden brings in dot files such as
    // temporary ones. The two entries are `notes.txt` and `link.txt`.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2)
        << "nothing of the export is left beside the file kept";
    EXPECT_EQ(CardShareActions::destinationName(QUrl("notes.txt"), QUrl::fromLocalFile(dir)),
              "notes.txt");

    // Comes last because it overwrites the file that the loop compares with its first content.
    EXPECT_EQ(await(CardShareActions::exportToPlace(*made.exportFile, QUrl::fromLocalFile(kept),
                                                    {}, Existing::replace)),
              QString());
    EXPECT_EQ(read(kept), "kept words");
}

} // namespace
