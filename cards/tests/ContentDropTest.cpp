/*
 * Checks how dropped or dragged content is recognised, copied and handed on. Tests of the drop
 * path fill a QMimeData, take a copy with snapshot while the source still exists, and turn that
 * copy into item providers with acceptedProviders, whose bytes are then loaded by awaiting a task.
 * Other tests ask accepts and carriesCard directly, which decide from formats or from the drag
 * object without a snapshot. The last test counts what snapshot asks of its source, since reading
 * under limits can't be judged from the copy alone.
 */
#include "AwaitTask.h"
#include "CardDragMimeData.h"
#include "ContentDropTypes.h"
#include "UniformType.h"
#include "UuidText.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Gives one string per provider with its types joined by a plus sign, so the list keeps the
// providers' order and count.
QStringList typesOf(const DropItemProviders& providers)
{
    QStringList types;
    for (const auto& provider : providers)
        types.append(provider->registeredTypes().join(QLatin1Char('+')));
    return types;
}

// A drop that notes which formats were asked for, in order.
class CountingDrop : public QMimeData {
public:
    // Mutable because QMimeData reads through a const method, and the read itself has to be
    // recorded here.
    mutable QStringList asked;

protected:
    // QMimeData's data() and its typed getters end up here, while formats() and hasFormat() do
    // not. Listing the formats therefore leaves no entry, and a format read twice leaves two.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        asked.append(format);
        return QMimeData::retrieveData(format, type);
    }
};

} // namespace

TEST(ContentDropTypes, AcceptsImagesFilesLinksTextAndColoursInThatOrder)
{
    EXPECT_EQ(ContentDropTypes::acceptedTypes(),
              (QStringList{TypeId::image, TypeId::fileUrl, TypeId::url, TypeId::text,
                           TypeId::cocoaColor}));
}

TEST(ContentDropTypes, AcceptsTheFormatsOfOutsideContentOnly)
{
    // One accepted format is enough: the last row passes for its plain text although the PDF
    // beside it is refused. An empty list, bare selection targets such as TIMESTAMP, and the card
    // reference on its own are refused.
    const struct {
        QStringList formats;
        bool accepted;
    } cases[] = {
        {{QStringLiteral("UTF8_STRING")}, true},
        {{QStringLiteral("text/plain;charset=utf-8")}, true},
        {{QStringLiteral("text/html")}, true},
        {{QStringLiteral("text/uri-list")}, true},
        {{QStringLiteral("image/png")}, true},
        {{QStringLiteral("image/jpeg")}, true},
        {{QStringLiteral("application/x-color")}, true},
        {{QStringLiteral("application/pdf")}, false},
        {{QStringLiteral("application/x-unknown-thing")}, false},
        {{QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP")}, false},
        {{TypeId::cardReference}, false},
        {{}, false},
        {{QStringLiteral("application/pdf"), QStringLiteral("text/plain")}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentDropTypes::accepts(c.formats), c.accepted)
            << c.formats.join(',').toStdString();
}

TEST(ContentDropTypes, TellsTheProgramsOwnCardDragsFromOutsideContent)
{
    const QUuid card = QUuid::createUuid();
    // The content is given as a function that makes the bytes, not as the bytes themselves.
    CardDragMimeData drag(card, {{QStringLiteral("text/plain"), [] { return QByteArray("hi"); }}});
    EXPECT_TRUE(ContentDropTypes::carriesCard(&drag));
    EXPECT_EQ(CardDragMimeData::cardReference(&drag), card);
    // Other programs see the content only, never the reference.
    EXPECT_EQ(drag.formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_FALSE(drag.hasFormat(TypeId::cardReference));

    // A plain QMimeData with the right format and a valid id still doesn't count, so the answer
    // can't rest on the format name alone.
    QMimeData outside;
    outside.setData(TypeId::cardReference, uuidText(card).toUtf8());
    EXPECT_FALSE(ContentDropTypes::carriesCard(&outside))
        << "a reference another process offers is no card drag of this one";
    EXPECT_FALSE(ContentDropTypes::carriesCard(nullptr));
}

TEST(ContentDropTypes, SnapshotReadsTheBestTargetOfEachTypeAndOutlivesTheDrop)
{
    auto drop = std::make_unique<QMimeData>();
    // The weaker text target is set first, so a snapshot that took the first text it met would
    // yield "latin" and fail below.
    drop->setData(QStringLiteral("STRING"), "latin");
    drop->setData(QStringLiteral("UTF8_STRING"), "best text");
    drop->setData(QStringLiteral("text/html"), "<b>bold</b>");
    drop->setData(QStringLiteral("TIMESTAMP"), "1234");
    const auto copy = ContentDropTypes::snapshot(*drop);
    // Destroying the source before the copy is looked at proves that the bytes were read during
    // snapshot and not put off until loadData.
    drop.reset();

    // HTML comes before text although it was set later, so the order is the snapshot's own. STRING
    // gives way to UTF8_STRING as the same kind of content, and TIMESTAMP is left out.
    EXPECT_EQ(copy->formats(),
              (QStringList{QStringLiteral("text/html"), QStringLiteral("UTF8_STRING")}));
    const DropItemProviders providers = ContentDropTypes::acceptedProviders(copy);
    // Both formats belong to one dropped item, hence one provider. The check is fatal because
    // first() needs a list that isn't empty.
    ASSERT_EQ(providers.size(), 1);
    const auto text = pinora::testing::await(providers.first()->loadData(TypeId::utf8PlainText));
    EXPECT_EQ(text, QByteArray("best text"));
}

TEST(ContentDropTypes, ProvidersKeepTheirDataAfterTheSnapshotIsLetGo)
{
    QMimeData drop;
    drop.setData(QStringLiteral("text/plain"), "kept");
    // The snapshot is a temporary with no variable to hold it, so by the time loadData runs the
    // providers themselves must keep the bytes reachable.
    DropItemProviders providers =
        ContentDropTypes::acceptedProviders(ContentDropTypes::snapshot(drop));
    ASSERT_EQ(providers.size(), 1);
    const auto text = pinora::testing::await(providers.first()->loadData(TypeId::utf8PlainText));
    EXPECT_EQ(text, QByteArray("kept"));
}

TEST(ContentDropTypes, DeliversOnlyProvidersOfAcceptedTypes)
{
    QTemporaryDir dir;
    // Neither file is created in the directory, so the count below has to come from the URLs and
    // not from reading the files.
    const QUrl pdf = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.pdf")));
    const QUrl png = QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.png")));

    QMimeData files;
    files.setUrls({pdf, png});
    // Every dropped file comes as a file URL, whatever its content.
    EXPECT_EQ(ContentDropTypes::acceptedProviders(ContentDropTypes::snapshot(files)).size(), 2);

    QMimeData other;
    other.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
    EXPECT_TRUE(ContentDropTypes::acceptedProviders(ContentDropTypes::snapshot(other)).isEmpty());

    QMimeData mixed;
    mixed.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
    mixed.setData(QStringLiteral("image/png"), "png bytes");
    const auto providers = ContentDropTypes::acceptedProviders(ContentDropTypes::snapshot(mixed));
    // Two formats go in and one provider comes out: the PDF is dropped without taking the image
    // with it.
    ASSERT_EQ(providers.size(), 1);
    EXPECT_TRUE(typesOf(providers).first().contains(TypeId::png));
}

// A drop is read while it is delivered and the window waits: only what the capture would
// keep, the most telling first, and nothing past the capture's limits.
TEST(ContentDropTypes, SnapshotReadsOnlyWhatTheCaptureKeepsWithinItsLimits)
{
    // Makes a fresh source for each case, as the record of reads must not carry over. The formats
    // are set with the least useful first, so the expected order can't come from insertion, and
    // the record is cleared to hold nothing from the setup.
    const auto drop = [] {
        auto made = std::make_unique<CountingDrop>();
        made->setData(QStringLiteral("TIMESTAMP"), "1234");
        made->setData(QStringLiteral("UTF8_STRING"), "plain");
        made->setData(QStringLiteral("text/html"), QByteArray(40, 'h'));
        made->setData(QStringLiteral("image/png"), QByteArray(8, 'p'));
        made->asked.clear();
        return made;
    };
    // The two lists are kept apart because a format can be asked for and still not be kept.
    struct Case {
        const char* name;
        ContentDropTypes::ReadLimits limits;
        QStringList asked;
        QStringList kept;
    };
    ContentDropTypes::ReadLimits roomy;
    ContentDropTypes::ReadLimits smallTypes;
    // With a limit of 10 bytes the 40 bytes of HTML are too many, while the 8 of the image and the
    // 5 of the text fit. The HTML is still asked for, as its size shows only once it is read.
    smallTypes.representationLimit = 10;
    ContentDropTypes::ReadLimits smallBudget;
    // The image takes exactly the 8 bytes allowed. That still fits, but nothing remains, so
    // neither HTML nor text is requested.
    smallBudget.itemBudget = 8;
    ContentDropTypes::ReadLimits pastDeadline;
    // A timer of zero has expired from the start, so not even the first format may be read.
    pastDeadline.deadline = QDeadlineTimer(0);
    const Case cases[] = {
        {"everything fits", roomy, {"image/png", "text/html", "UTF8_STRING"},
         {"image/png", "text/html", "UTF8_STRING"}},
        {"a type over its limit is left out", smallTypes,
         {"image/png", "text/html", "UTF8_STRING"}, {"image/png", "UTF8_STRING"}},
        {"a spent budget asks for nothing more", smallBudget, {"image/png"}, {"image/png"}},
        {"a source past the deadline is not asked", pastDeadline, {}, {}},
    };
    for (const Case& c : cases) {
        auto offered = drop();
        const auto copy = ContentDropTypes::snapshot(*offered, c.limits);
        // Compares order and repeats as well, so reading a format twice would fail here.
        EXPECT_EQ(offered->asked, c.asked) << c.name;
        EXPECT_EQ(copy->formats(), c.kept) << c.name;
    }
}
