/*
 * Checks which formats a dragged card offers, in what order and with what bytes. The DragOut tests
 * build cards in memory and call CardDragOut directly, with blobs and exported files under a
 * temporary directory. The DragOutOfStore tests save cards to a store on disk and drag them
 * through CardReorderController, which reads the body on the global thread pool. Taking up that
 * pool holds the read back, so the offers can be checked before the body is in; releasing it and
 * running the event loop lets the rest arrive.
 */
#include "CardDragOut.h"

#include "CardReorderController.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "HTMLText.h"
#include "ImageStore.h"
#include "UniformType.h"
#include "TestSupport.h"
#include "UuidText.h"
#include "support/PoolTakenUp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Cards of every kind beside a blob directory and a share-export root of their own.
class DragOut : public ::testing::Test {
protected:
    std::shared_ptr<ClipCard> card(ClipType type, const QString& content,
                                   const QString& title = QStringLiteral("T"))
    {
        return ClipCard::make(title, content, type, folder);
    }

    // Keeps the order of the offers, so comparing the lists checks the order as well as the
    // formats.
    QStringList formats(const ClipCard& c) const
    {
        QStringList list;
        for (const auto& offer : CardDragOut::offers(c, images, exportRoot))
            list.append(offer.format);
        return list;
    }

    // Builds new mime data on each call, so a blob stored or deleted between two calls shows in
    // the second.
    QByteArray data(const ClipCard& c, const QString& format) const
    {
        auto mime = CardDragOut::mimeData(c, images, exportRoot);
        return mime->data(format);
    }

    // Declared before the members that build their paths from it: members are initialized in this
    // order and destroyed in reverse, so the directory also outlives the image store.
    QTemporaryDir dir;
    ImageStore images{dir.filePath(QStringLiteral("blobs"))};
    QString exportRoot = dir.filePath(QStringLiteral("exports"));
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("F"), 0);
};

} // namespace

TEST_F(DragOut, OffersEachKindOfCardInItsOwnTypeFirst)
{
    const QString text = QStringLiteral("text/plain");
    const QString uris = QStringLiteral("text/uri-list");
    const struct {
        ClipType type;
        QString content;
        QStringList formats;
    } cases[] = {
        {ClipType::text, QStringLiteral("hello"), {text}},
        {ClipType::richText, QStringLiteral("<b>hi</b>"), {QStringLiteral("text/html"), text}},
        {ClipType::link, QStringLiteral("https://example.com/a?b=1"), {uris, text}},
        {ClipType::link, QStringLiteral("HTTP://example.com"), {uris, text}},
        // Only web addresses become URLs a receiver may open or fetch.
        {ClipType::link, QStringLiteral("file:///etc/passwd"), {text}},
        {ClipType::link, QStringLiteral("javascript:alert(1)"), {text}},
        {ClipType::link, QStringLiteral("example.com/no-scheme"), {text}},
        {ClipType::color, QStringLiteral("#FF8800"), {text, QStringLiteral("application/x-color")}},
    };
    // The cases include an upper-case HTTP scheme, which still yields a URI list, and an address
    // without a scheme, which is offered as text alone.
    for (const auto& c : cases) {
        const auto made = card(c.type, c.content);
        EXPECT_EQ(formats(*made), c.formats) << c.content.toStdString();
    }
}

TEST_F(DragOut, TheCardReferenceStaysInsideTheProgram)
{
    const auto made = card(ClipType::text, QStringLiteral("hello"));
    const auto mime = CardDragOut::mimeData(*made, images, exportRoot);
    EXPECT_EQ(mime->cardID(), made->id());
    EXPECT_EQ(mime->cardReferenceBytes(), uuidText(made->id()).toUtf8());
    // The usual UUID text without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(mime->cardReferenceBytes().size(), 36);
    EXPECT_FALSE(mime->formats().contains(TypeId::cardReference));
    // Asking for the type by name gives nothing either; the reference is reached through the
    // accessors above only.
    EXPECT_TRUE(mime->data(TypeId::cardReference).isEmpty());
}

TEST_F(DragOut, LinkDataIsTheAddressAndTheTextIsTheContent)
{
    const auto link = card(ClipType::link, QStringLiteral("https://example.com/a b"));
    // The space is percent-encoded and the line ends in CRLF, as a URI list requires, while the
    // plain text below keeps the content as typed.
    EXPECT_EQ(data(*link, QStringLiteral("text/uri-list")),
              QByteArray("https://example.com/a%20b\r\n"));
    EXPECT_EQ(data(*link, QStringLiteral("text/plain")), QByteArray("https://example.com/a b"));
}

TEST_F(DragOut, RepeatedAndUntypedRepresentationsAreOfferedOnce)
{
    const auto rich = card(ClipType::richText, QStringLiteral("<i>x</i>"));
    // Two stored HTML versions compete with the card's own HTML content, and the third entry has
    // no type to be offered under. One HTML offer is left, and it carries the content.
    rich->setRepresentations({{QStringLiteral("text/html"), TypeId::html, "<p>first</p>"},
                              {QStringLiteral("text/html"), TypeId::html, "<p>second</p>"},
                              {QString(), QString(), "stray"}});
    EXPECT_EQ(formats(*rich),
              (QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain")}));
    EXPECT_TRUE(data(*rich, QStringLiteral("text/html")).endsWith("<i>x</i>"))
        << "the card's own content leads";
}

TEST_F(DragOut, AnImageOffersItsOriginalAndAFileNamedAfterItsTitle)
{
    // In the file name expected below, both slashes have become hyphens, while the two dots, the
    // newline and the \x01 are gone and the extension follows the PNG type.
    const auto image = card(ClipType::image, QString(), QStringLiteral("../Holiday\n/\x01photo"));
    image->setCanonicalUTI(TypeId::png);
    image->setCanonicalMime(QStringLiteral("image/png"));
    EXPECT_TRUE(formats(*image).isEmpty()) << "without its original on this machine";

    ASSERT_TRUE(images.store("png bytes", image->id(), BlobKind::original));
    EXPECT_EQ(formats(*image),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("text/uri-list")}));
    EXPECT_EQ(data(*image, QStringLiteral("image/png")), QByteArray("png bytes"));

    const QList<QUrl> files =
        QUrl::fromStringList(QString::fromUtf8(data(*image, QStringLiteral("text/uri-list")))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    // The list ends in CRLF; the empty piece after it was skipped in the split, so this counts
    // files.
    ASSERT_EQ(files.size(), 1);
    const QString path = files.first().toLocalFile();
    EXPECT_TRUE(path.startsWith(exportRoot));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("-Holiday-photo.png"))
        << "no path separators, control characters or leading dots";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("png bytes"));

    // An original that vanished after the drag started gives nothing, and no file.
    images.deleteFiles(image->id());
    EXPECT_TRUE(data(*image, QStringLiteral("image/png")).isEmpty());
}

TEST_F(DragOut, BlobTypesFallBackByKind)
{
    const struct {
        ClipType type;
        QString uti, mime, expected;
    } cases[] = {
        {ClipType::image, TypeId::jpeg, QStringLiteral("image/jpeg"), TypeId::jpeg},
        {ClipType::image, QString(), QStringLiteral("image/gif"), TypeId::gif},
        {ClipType::image, QString(), QStringLiteral("image/x-unheard-of"), TypeId::png},
        {ClipType::other, QString(), QStringLiteral("application/x-unheard-of"), TypeId::data},
    };
    // With an empty UTI the MIME type decides, so image/gif gives the GIF type. If that is unknown
    // too, the kind does: PNG for an image, plain data for other.
    for (const auto& c : cases) {
        const auto made = card(c.type, QString());
        made->setCanonicalUTI(c.uti);
        made->setCanonicalMime(c.mime);
        EXPECT_EQ(CardDragOut::blobTypeIdentifier(*made), c.expected) << c.mime.toStdString();
    }
}

TEST_F(DragOut, ACardStillWaitingForItsContentOffersNothingButStillDrags)
{
    const auto waiting = card(ClipType::text, QString());
    // Empty content together with a blob ID is what makes the card count as awaiting its content.
    waiting->setBlobID(QStringLiteral("blob-1"));
    ASSERT_TRUE(waiting->isAwaitingContent());
    const auto mime = CardDragOut::mimeData(*waiting, images, exportRoot);
    EXPECT_TRUE(mime->formats().isEmpty());
    EXPECT_EQ(mime->cardID(), waiting->id());
}

namespace {

// A store on disk with the cards written through a context of their own, so that the
// window's context holds none of their bodies, as after a start-up.
struct StoredCards {
    ModelConfiguration configuration = [] {
        ModelConfiguration made;
        made.url = pinora::testing::makeTempDir(QStringLiteral("store")) +
                   QStringLiteral("/clips.store");
        return made;
    }();
    // Null until the first add(); later cards join the same folder, so one controller can drag
    // them all.
    QUuid folderID;

    QUuid add(ClipType type, const QString& content,
              const QList<ClipRepresentation>& representations = {})
    {
        ModelContext writer(*ClipStore::makeContainer(configuration));
        auto folder = Folder::make(QStringLiteral("F"), 0);
        if (folderID.isNull()) {
            writer.insert(folder);
            folderID = folder->id();
        } else {
            folder = ClipQueries::liveFolder(writer, folderID);
        }
        auto card = ClipCard::make(QStringLiteral("T"), content, type, folder);
        card->setRepresentations(representations);
        writer.insert(card);
        // Has to stay in scope until the save below is done, since it lifts the guard's limit on
        // long statements only while it lives.
        const GuiThreadGuard::AllowLongStatements filling;
        EXPECT_TRUE(bool(writer.save()));
        return card->id();
    }
};

} // namespace

TEST(DragOutOfStore, ACardsBodyIsReadOffTheGuiThreadAndOfferedOnceIn)
{
    StoredCards store;
    // Larger than the window may read: the test fails if the drag reads it there.
    const QString large = QStringLiteral("<p>") +
                          QString(GuiThreadGuard::largeBodyBytes + 1, QLatin1Char('x')) +
                          QStringLiteral("</p>");
    const QString html = QStringLiteral("text/html");
    const QString text = QStringLiteral("text/plain");
    const QString rtf = QStringLiteral("text/rtf");
    const QString uris = QStringLiteral("text/uri-list");
    // The stored RTF is unknown until the body is read, so it is missing from `before` and then
    // takes its place between HTML and plain text. Likewise the link starts as text alone and
    // gains its URI list in front.
    const struct {
        QUuid id;
        QStringList before, after;
        QString format;
        QByteArray startsWith;
    } cases[] = {
        {store.add(ClipType::richText, large, {{rtf, TypeId::rtf, "{\\rtf1 x}"}}),
         {html, text},
         {html, rtf, text},
         rtf,
         "{\\rtf1 x}"},
        // Whether a link is a web address is known from its content only.
        {store.add(ClipType::link, QStringLiteral("https://example.com/x")),
         {text},
         {uris, text},
         uris,
         "https://example.com/x\r\n"},
    };

    ModelContext window(*ClipStore::makeContainer(store.configuration));
    CardReorderController controller(window, [] { return QList<QUuid>(); });
    controller.setFolder(store.folderID);
    for (const auto& c : cases) {
        // The read waits for a free thread, as it may on a busy pool; the drag must not.
        auto pool = std::make_unique<pinora::testing::PoolTakenUp>();
        // Must stay alive through the wait below: the formats read later are added to this same
        // object.
        const std::unique_ptr<CardDragMimeData> mime = controller.beginDrag(c.id);
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->formats(), c.before) << "what the card's row tells, at once";
        EXPECT_TRUE(mime->data(c.before.first()).isEmpty()) << "no bytes before the body is in";
        // Without this the read would never get a thread and the wait would time out. The wait
        // runs the event loop, through which the result comes back to this thread.
        pool.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return mime->formats() == c.after; }))
            << mime->formats().join(' ').toStdString();
        EXPECT_TRUE(mime->data(c.format).startsWith(c.startsWith)) << c.format.toStdString();
        controller.endDrag();
    }
    auto pool = std::make_unique<pinora::testing::PoolTakenUp>();
    const std::unique_ptr<CardDragMimeData> mime = controller.beginDrag(cases[0].id);
    // Asks for the HTML too early on purpose: the same object must give the full body afterwards,
    // so the empty answer may not be remembered.
    EXPECT_TRUE(mime->data(html).isEmpty());
    pool.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mime->formats() == cases[0].after; }));
    EXPECT_EQ(mime->data(html).size(), HTMLText::utf8Data(large).size());
    controller.endDrag();
}

TEST(DragOutOfStore, ADragOverBeforeTheBodyIsInLeavesNothingBehind)
{
    StoredCards store;
    const QUuid id = store.add(ClipType::text, QString(200'000, QLatin1Char('x')));
    ModelContext window(*ClipStore::makeContainer(store.configuration));
    CardReorderController controller(window, [] { return QList<QUuid>(); });
    controller.setFolder(store.folderID);
    {
        pinora::testing::PoolTakenUp pool;
        // Destroys the mime data while the read is still held back; the pool is released only at
        // the end of this block, after the drag has ended.
        controller.beginDrag(id).reset();
        controller.endDrag();
    }
    // The read finishes and comes back to a drag whose data is gone; the next drag gets
    // the offers of its own card.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool covers the read itself; what it posted back to this thread is delivered
    // only here.
    QCoreApplication::processEvents();
    const QUuid link = store.add(ClipType::link, QStringLiteral("https://example.com/next"));
    const std::unique_ptr<CardDragMimeData> next = controller.beginDrag(link);
    ASSERT_TRUE(next);
    // Two formats mean the body is in: before that, a link offers plain text alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->formats().size() == 2; }));
    EXPECT_EQ(next->data(QStringLiteral("text/plain")), QByteArray("https://example.com/next"));
    controller.endDrag();
}
