/*
 * Checks the rules for merging a record pulled from the server into the local one, on folders,
 * cards and DTOs built in memory. A pulled record's id and type are parsed and its sizes held to
 * limits, then localWins compares dates and flags. If the local record wins, markServerKnown is
 * the one change made to it; otherwise applyFolder or applyClip overwrites it. contentToStore
 * picks the body for a card whose text did not arrive. The tests ask localWins or parse the ids
 * themselves and hand the results on, in the order a merge needs them.
 */
#include "RecordMerge.h"

#include "Base64.h"
#include "ClipCard.h"
#include "Folder.h"
#include "TestSupport.h"
#include "UuidText.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// One fixed instant that the dates here are counted from, so comparisons at equal dates are exact
// and do not depend on the clock of the machine.
const QDateTime t0 =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// Negative seconds give dates before t0, so at(-10) is older than at(0).
QDateTime at(int seconds)
{
    return t0.addSecs(seconds);
}

// A text card as the server would send it. The id is lower case and the folder id upper case, so a
// test that parses both covers either spelling. The type identifier, byte size, blob id and
// representations are not filled in here; a test that needs them sets them itself.
ClipDTO serverCard(const QUuid& id, const QDateTime& updatedAt)
{
    ClipDTO dto;
    dto.id = id.toString(QUuid::WithoutBraces).toLower();
    dto.folderId = QStringLiteral("0B7B5D3E-8A11-4B7F-9C60-6E0B1A2C3D4E");
    dto.createdAt = at(-100);
    dto.updatedAt = updatedAt;
    dto.primaryType = QStringLiteral("text");
    dto.title = QStringLiteral("server title");
    dto.sortKey = QStringLiteral("m0");
    dto.canonicalMime = QStringLiteral("text/plain");
    return dto;
}

} // namespace

TEST(RecordMerge, LocalWinsOnlyWhenDeletedOrStrictlyNewerWithUnpushedChanges)
{
    struct Case {
        const char* name;
        bool deleted;
        bool needsSync;
        int localSeconds;
        int serverSeconds;
        bool localWins;
    };
    // The first row wins with nothing unpushed and a date ten seconds older, so a local deletion
    // outranks both other conditions. Without a deletion both are needed: an unpushed change at 0
    // against a server date of 0 loses, and so does a pushed one at 10 against 0.
    const Case cases[] = {
        {"soft-deleted, older", true, false, -10, 0, true},
        {"soft-deleted, newer, unpushed", true, true, 10, 0, true},
        {"unpushed and strictly newer", false, true, 10, 0, true},
        {"unpushed, equal dates go to the server", false, true, 0, 0, false},
        {"unpushed but older", false, true, -10, 0, false},
        {"newer but pushed already", false, false, 10, 0, false},
        {"older and pushed", false, false, -10, 0, false},
    };
    for (const auto& c : cases) {
        // The deletion date lies before the server's date of 0 in each deleted row, so those rows
        // win because the record is deleted, not because the deletion is newer.
        const auto deletedAt = c.deleted ? std::optional<QDateTime>(at(-5)) : std::nullopt;
        EXPECT_EQ(
            RecordMerge::localWins(deletedAt, c.needsSync, at(c.localSeconds), at(c.serverSeconds)),
            c.localWins)
            << c.name;

        // The same row is run again through the folder and card overloads, which have to read the
        // deletion date, the flag and the local date from the record and come to the same answer
        // as the plain function.
        auto folder = Folder::make(QStringLiteral("local"), 1);
        folder->setDeletedAt(deletedAt);
        folder->setNeedsSync(c.needsSync);
        folder->setUpdatedAt(at(c.localSeconds));
        FolderDTO folderDTO;
        folderDTO.updatedAt = at(c.serverSeconds);
        EXPECT_EQ(RecordMerge::localWins(*folder, folderDTO), c.localWins) << c.name;

        auto card = ClipCard::make(QStringLiteral("local"), QStringLiteral("body"), ClipType::text,
                                   nullptr);
        card->setDeletedAt(deletedAt);
        card->setNeedsSync(c.needsSync);
        card->setUpdatedAt(at(c.localSeconds));
        EXPECT_EQ(RecordMerge::localWins(*card, serverCard(card->id(), at(c.serverSeconds))),
                  c.localWins)
            << c.name;
    }
}

// A deletion is as old as the earlier of its two dates: when the other device made it, and
// when the server took it, whichever clock runs ahead.
TEST(RecordMerge, ALocalChangeCountsAsLaterThanADeletionAfterItsEarlierDate)
{
    // A serverDeleted without a value means the server sent no deletion date, and the update date
    // is then the only one to compare with.
    struct Case {
        int local;
        int serverUpdated;
        std::optional<int> serverDeleted;
        bool later;
    };
    // With local 10, updated 0 and deleted 20 the earlier date is 0, and 10 is later. With 5, 10
    // and 20 the earlier date is 10, so 5 is not. Equal dates, as in 10, 10, 10, do not count as
    // later.
    for (const Case& c : {Case{10, 0, 20, true}, Case{10, 20, 0, true}, Case{10, 10, 10, false},
                          Case{5, 10, 20, false}, Case{5, 0, std::nullopt, true},
                          Case{0, 0, std::nullopt, false}}) {
        const auto deletedAt =
            c.serverDeleted ? std::optional<QDateTime>(at(*c.serverDeleted)) : std::nullopt;
        EXPECT_EQ(RecordMerge::changedAfterDeletion(at(c.local), at(c.serverUpdated), deletedAt),
                  c.later)
            << c.local << " " << c.serverUpdated << " " << c.serverDeleted.value_or(-1);
    }
}

TEST(RecordMerge, AWinningLocalRecordIsOnlyMarkedKnown)
{
    auto card =
        ClipCard::make(QStringLiteral("mine"), QStringLiteral("body"), ClipType::text, nullptr);
    // Ten seconds ahead of the server's date. The needsSync flag is not set here because a newly
    // made card already has it, which the check further down relies on.
    card->setUpdatedAt(at(10));
    ASSERT_FALSE(card->serverKnown());
    ASSERT_TRUE(RecordMerge::localWins(*card, serverCard(card->id(), at(0))));
    // The result says whether the flag changed, so the second call returns false. The unpushed
    // flag and the title stay as they were: marking a record known must not make its local change
    // look pushed.
    EXPECT_TRUE(RecordMerge::markServerKnown(*card));
    EXPECT_FALSE(RecordMerge::markServerKnown(*card));
    EXPECT_TRUE(card->serverKnown());
    EXPECT_TRUE(card->needsSync());
    EXPECT_EQ(card->title(), QStringLiteral("mine"));

    auto folder = Folder::make(QStringLiteral("mine"), 3);
    // Set to false by hand so that the first call below has something to change whatever a new
    // folder starts with.
    folder->setServerKnown(false);
    EXPECT_TRUE(RecordMerge::markServerKnown(*folder));
    EXPECT_FALSE(RecordMerge::markServerKnown(*folder));
}

TEST(RecordMerge, RecordIdsAndTypesFromTheServer)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"));
    EXPECT_EQ(RecordMerge::recordID(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f")), id);
    EXPECT_EQ(RecordMerge::recordID(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F")), id);
    // The server form is the bare 36 characters. QUuid::fromString alone would take the braced
    // spelling, so recordID has to be stricter than Qt here, and the leading space shows that
    // nothing is trimmed.
    for (const char* bad : {"", "not-a-uuid", "{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}",
                            " 6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"})
        EXPECT_FALSE(RecordMerge::recordID(QString::fromLatin1(bad))) << bad;

    struct Case {
        const char* raw;
        ClipType type;
        bool textLike;
    };
    // Matching is case-sensitive, so "Text" becomes other just as the unknown "video" and the
    // empty string do. An unknown type is no error: the card is still given a type, one that is
    // not text-like.
    const Case cases[] = {
        {"text", ClipType::text, true},         {"link", ClipType::link, true},
        {"richText", ClipType::richText, true}, {"color", ClipType::color, true},
        {"image", ClipType::image, false},      {"other", ClipType::other, false},
        {"Text", ClipType::other, false},       {"video", ClipType::other, false},
        {"", ClipType::other, false},
    };
    for (const auto& c : cases) {
        const ClipType type = RecordMerge::cardType(QString::fromLatin1(c.raw));
        EXPECT_EQ(type, c.type) << c.raw;
        EXPECT_EQ(RecordMerge::isTextLike(type), c.textLike) << c.raw;
    }
}

TEST(RecordMerge, ServerFolderOverwritesEvenUnpushedChangesAtEqualDates)
{
    auto folder = Folder::make(QStringLiteral("local name"), 5);
    folder->setNeedsSync(true);
    folder->setServerKnown(false);
    folder->setPushAttempted(true);
    folder->setUpdatedAt(at(0));
    // The fields are filled by position: id, name, sort order, creation, update and deletion date.
    // Creation and update date have the same type, so swapping them would still compile.
    FolderDTO server{folder->id().toString(QUuid::WithoutBraces),
                     QStringLiteral("server name"),
                     9,
                     at(-50),
                     at(0),
                     std::nullopt};
    // Both dates are at(0), and a tie goes to the server even though the folder has an unpushed
    // change. Applying then replaces that change and clears needsSync.
    ASSERT_FALSE(RecordMerge::localWins(*folder, server));
    RecordMerge::applyFolder(*folder, server);
    EXPECT_EQ(folder->name(), QStringLiteral("server name"));
    EXPECT_EQ(folder->sortOrder(), 9);
    EXPECT_EQ(folder->createdAt(), at(-50));
    EXPECT_EQ(folder->updatedAt(), at(0));
    EXPECT_FALSE(folder->deletedAt());
    EXPECT_FALSE(folder->needsSync());
    EXPECT_TRUE(folder->serverKnown());
    // The record of an attempted push is local knowledge, which the server's copy does not
    // replace.
    EXPECT_TRUE(folder->pushAttempted());
}

TEST(RecordMerge, AppliedCardTakesEveryServerField)
{
    auto card =
        ClipCard::make(QStringLiteral("old"), QStringLiteral("old body"), ClipType::link, nullptr);
    // The last use and the push attempt must survive the merge. The pending upload, blob id and
    // byte size are set to values that must not, so that a field left untouched by applyClip shows
    // up below.
    card->setLastUsedAt(at(-1));
    card->setPushAttempted(true);
    card->setExtensionUploadPending(true);
    card->setBlobID(QStringLiteral("old-blob"));
    card->setByteSize(77);
    ClipDTO server = serverCard(card->id(), at(30));
    // A field the server leaves out has to clear the local one instead of keeping it: the old blob
    // id goes, the byte size falls from 77 to 0 and the title becomes empty.
    server.title.reset();
    server.canonicalUti.reset();
    server.byteSize.reset();
    server.blobId.reset();
    server.representations = QList<RepresentationDTO>{};
    auto good = [](const char* mime, const QByteArray& bytes) {
        RepresentationDTO dto;
        dto.mime = QString::fromLatin1(mime);
        dto.uti = QStringLiteral("public.data");
        dto.data = QString::fromLatin1(Base64::encode(bytes));
        return dto;
    };
    RepresentationDTO broken = good("text/html", "x");
    // The line break inside the Base64 makes this element undecodable. It stands between two good
    // ones, so the test also shows that one bad element is dropped without ending the list there.
    broken.data = QStringLiteral("aGVs\nbG8=");
    server.representations =
        QList<RepresentationDTO>{good("text/plain", "hello"), broken, good("text/rtf", "{rtf}")};
    const auto folderID = RecordMerge::recordID(server.folderId);
    ASSERT_TRUE(folderID);

    // The body, type and folder id are handed over already worked out. The last argument is the
    // folder object, null here although an id is given.
    RecordMerge::applyClip(*card, server, QStringLiteral("new body"), ClipType::text, folderID,
                           nullptr);

    EXPECT_EQ(card->title(), QString());
    EXPECT_EQ(card->content(), QStringLiteral("new body"));
    EXPECT_EQ(card->type(), ClipType::text);
    EXPECT_FALSE(card->previewText().isEmpty());
    EXPECT_EQ(card->canonicalMime(), QStringLiteral("text/plain"));
    EXPECT_EQ(card->canonicalUTI(), QString());
    const auto representations = card->representations();
    // Asserted, not just expected, because the lines below index the list. The two good elements
    // keep their order.
    ASSERT_EQ(representations.size(), 2);
    EXPECT_EQ(representations[0].mime, QStringLiteral("text/plain"));
    EXPECT_EQ(representations[0].data, QByteArray("hello"));
    EXPECT_EQ(representations[1].mime, QStringLiteral("text/rtf"));
    EXPECT_FALSE(card->blobID());
    EXPECT_EQ(card->byteSize(), 0);
    EXPECT_EQ(card->sortKey(), QStringLiteral("m0"));
    EXPECT_EQ(card->createdAt(), at(-100));
    EXPECT_EQ(card->updatedAt(), at(30));
    EXPECT_FALSE(card->deletedAt());
    // A folder the store does not hold yet is named, not linked.
    EXPECT_EQ(card->folderID(), folderID);
    EXPECT_FALSE(card->folder());
    EXPECT_FALSE(card->needsSync());
    EXPECT_TRUE(card->serverKnown());
    EXPECT_FALSE(card->extensionUploadPending());
    EXPECT_EQ(card->lastUsedAt(), at(-1));
    EXPECT_TRUE(card->pushAttempted());
}

TEST(RecordMerge, AllRepresentationsBrokenStoresNone)
{
    auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("b"), ClipType::text, nullptr);
    // Something must be stored beforehand, otherwise an apply that left the representations alone
    // would pass as well.
    card->setRepresentations({ClipRepresentation{
        QStringLiteral("text/plain"), QStringLiteral("public.plain-text"), "old", false}});
    ClipDTO server = serverCard(card->id(), at(0));
    RepresentationDTO broken;
    broken.mime = QStringLiteral("text/plain");
    broken.data = QStringLiteral("%%%");
    server.representations = QList<RepresentationDTO>{broken};
    // The DTO still names a folder, but the card ends up without one: the folder id passed in
    // decides, not the field in the DTO.
    RecordMerge::applyClip(*card, server, QString(), ClipType::text, std::nullopt, nullptr);
    EXPECT_TRUE(card->representations().isEmpty());
    // With no usable element the stored data is absent altogether, not an encoded empty list.
    EXPECT_FALSE(card->representationsData());
    EXPECT_FALSE(card->folderID());
}

// The limits a pulled card's types and representations are held to, at their edges: a MIME
// type up to 255 bytes, a type identifier up to 128 and a representation up to 25 MiB, each
// counted as UTF-8 or as the bytes the Base64 stands for.
TEST(RecordMerge, PulledTypesAndRepresentationsKeepTheLimitsOfCapture)
{
    // The count is of raw bytes before encoding, which is what the limit applies to; the Base64
    // text is about a third longer.
    const auto representation = [](qint64 bytes) {
        RepresentationDTO out;
        out.mime = QStringLiteral("application/octet-stream");
        out.data = QString::fromLatin1(Base64::encode(QByteArray(bytes, 'a')));
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(ClipDTO&)> change;
        bool admitted;
        // What is left of the canonical type identifier and the representations.
        std::optional<QString> uti;
        QList<qint64> representations;
    };
    // "é" is two bytes of UTF-8.
    const QString mimeAtLimit = QStringLiteral("text/") + QString(125, QChar(0xe9));
    // Seven characters of prefix and 121 of filler make 128 bytes. The MIME type above is 5 + 125
    // * 2 = 255 bytes but only 130 characters, so counting characters would let far too much
    // through.
    const QString utiAtLimit = QStringLiteral("public.") + QString(121, QLatin1Char('x'));
    constexpr qint64 limit = 26'214'400;
    // The three limits act differently. A MIME type that is too long refuses the whole card, a
    // type identifier that is too long is only removed, and a representation that is too large is
    // dropped from the list while the card stays admitted.
    const Case cases[] = {
        {"MIME type at the limit", [&](ClipDTO& c) { c.canonicalMime = mimeAtLimit; }, true,
         std::nullopt, {}},
        {"MIME type a byte over", [&](ClipDTO& c) { c.canonicalMime = mimeAtLimit + "x"; }, false,
         std::nullopt, {}},
        {"type identifier at the limit", [&](ClipDTO& c) { c.canonicalUti = utiAtLimit; }, true,
         utiAtLimit, {}},
        {"type identifier a byte over",
         [&](ClipDTO& c) { c.canonicalUti = utiAtLimit + QChar(0xe9); }, true, std::nullopt, {}},
        // Their Base64 ends in nothing, "=" and "==".
        {"representations over the limit and at it",
         [&](ClipDTO& c) {
             // The limit and one byte more both encode to 34,952,536 characters and differ only in
             // padding, so the size cannot be judged by the length of the text alone.
             c.representations = QList<RepresentationDTO>{
                 representation(3), representation(limit + 1), representation(limit)};
         },
         true, std::nullopt, {3, limit}},
    };
    for (const Case& c : cases) {
        ClipDTO server = serverCard(QUuid::createUuid(), at(0));
        c.change(server);
        EXPECT_EQ(RecordMerge::fitLimits(server), c.admitted) << c.name;
        if (!c.admitted)
            continue;
        EXPECT_EQ(server.canonicalUti, c.uti) << c.name;
        // Sizes are taken by decoding what is left. An absent list counts as empty, so rows
        // without representations compare equal to {}.
        QList<qint64> kept;
        for (const RepresentationDTO& element : server.representations.value_or(
                 QList<RepresentationDTO>()))
            kept.append(Base64::decode(QStringView(element.data))->size());
        EXPECT_EQ(kept, c.representations) << c.name;
    }
}

TEST(RecordMerge, ABodyThatDidNotArriveKeepsTheLocalOneForTheSameBlobAndType)
{
    auto local =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("local body"), ClipType::text, nullptr);
    local->setBlobID(QStringLiteral("blob-1"));
    ClipDTO server = serverCard(local->id(), at(0));
    server.blobId = QStringLiteral("blob-1");

    struct Case {
        const char* name;
        QString pulled;
        ClipType type;
        std::optional<QString> serverBlob;
        bool withLocal;
        QString expected;
    };
    // The local body is kept only if nothing was pulled, a local card is given, and both blob id
    // and type match. Each later row breaks one of these conditions and leaves the others intact.
    // Keeping the text in those cases would join an old body to different content.
    const Case cases[] = {
        {"deferred text keeps the local body",
         {},
         ClipType::text,
         QStringLiteral("blob-1"),
         true,
         QStringLiteral("local body")},
        {"a pulled body wins", QStringLiteral("pulled"), ClipType::text, QStringLiteral("blob-1"),
         true, QStringLiteral("pulled")},
        {"another blob: nothing kept", {}, ClipType::text, QStringLiteral("blob-2"), true, {}},
        {"no blob on the server: nothing kept", {}, ClipType::text, std::nullopt, true, {}},
        {"now an image: nothing kept", {}, ClipType::image, QStringLiteral("blob-1"), true, {}},
        {"another text-like type: nothing kept",
         {},
         ClipType::link,
         QStringLiteral("blob-1"),
         true,
         {}},
        {"no local card", {}, ClipType::text, QStringLiteral("blob-1"), false, {}},
    };
    for (const auto& c : cases) {
        // The DTO is shared by the rows, so its blob id is written anew for each one, including
        // the row where it has none.
        server.blobId = c.serverBlob;
        EXPECT_EQ(RecordMerge::contentToStore(c.pulled, c.type, server,
                                              c.withLocal ? local.get() : nullptr),
                  c.expected)
            << c.name;
    }

    // The blob and type match here, but the local body is itself empty, so the result is simply
    // empty.
    auto emptyLocal = ClipCard::make(QStringLiteral("t"), QString(), ClipType::text, nullptr);
    emptyLocal->setBlobID(QStringLiteral("blob-1"));
    server.blobId = QStringLiteral("blob-1");
    EXPECT_EQ(RecordMerge::contentToStore(QString(), ClipType::text, server, emptyLocal.get()),
              QString());
}
