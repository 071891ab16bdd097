/*
 * Tests the steps that turn a card into an upsert request and bring the answer back into the card,
 * with cards built in memory and no store or network. A card is validated and copied into a body,
 * its bytes are placed inline, in a known blob or in a new one, and that placement is then written
 * into the body. The later tests cover what is noted on the card before a send and what it takes
 * from the answer. There the time of the version sent decides: a card edited since then keeps its
 * own blob and stays due for another send.
 */
#include "ClipUpsertPayload.h"

#include "ClipCard.h"
#include "ClipUpsertBody.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::ClipUpsertPayload;

namespace {

// Written in upper case while the body test expects lower case, so that test proves the id is
// formatted anew from its value.
const QUuid folderID = QUuid::fromString(QStringLiteral("0B7B5D3E-8A11-4B7F-9C60-6E0B1A2C3D4E"));
// Carries milliseconds because the tests below shift it by a single one to tell an edited version
// from the one sent.
const QDateTime sent =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.123Z"), Qt::ISODateWithMs);

// The result is valid for sending and counts as the version sent, since its update time equals
// `sent`. Each test then changes just the property it is about.
std::shared_ptr<ClipCard> card(ClipType type, const QString& content = {},
                               std::optional<QString> blobID = std::nullopt)
{
    auto made = ClipCard::make(QStringLiteral("title"), content, type, nullptr);
    made->setFolderID(folderID);
    made->setBlobID(blobID);
    made->setUpdatedAt(sent);
    return made;
}

// A success gives "ok" for every placement. The boundary test overwrites it with the kind of
// placement, so an "ok" left there would match none of the expected words.
QString codeOf(const Result<Placement, APIError>& result)
{
    return result ? QStringLiteral("ok") : result.error().code;
}

} // namespace

TEST(ClipUpsertPayload, ACardWithoutFolderIsAValidationFailure)
{
    auto loose = card(ClipType::text, QStringLiteral("x"));
    loose->setFolderID(std::nullopt);
    const auto error = validate(*loose);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("validation_failed"));
    EXPECT_EQ(error->httpStatus, 400);
    // Empty text is valid content; the missing folder alone caused the error above.
    EXPECT_FALSE(validate(*card(ClipType::text)));
}

TEST(ClipUpsertPayload, BodyCarriesTheCardCutToTheWireLimits)
{
    auto c = card(ClipType::richText, QStringLiteral("body"));
    // The title is exactly 1,024 UTF-16 units but 1,021 + 3 × 2 = 1,027 bytes in UTF-8, so a limit
    // counted in characters would let it through whole.
    c->setTitle(QString(1021, QLatin1Char('a')) + QStringLiteral("ééé"));
    c->setCanonicalUTI(QString(130, QLatin1Char('u')));
    c->setSortKey(QStringLiteral("k5"));
    c->setRepresentations({ClipRepresentation{QStringLiteral("text/html"),
                                              QStringLiteral("public.html"), "<b>x</b>", true}});
    const ClipUpsertDTO body = clipUpsertBody(*c, QStringLiteral("ios-DEVICE"));
    EXPECT_EQ(body.folderId, QStringLiteral("0b7b5d3e-8a11-4b7f-9c60-6e0b1a2c3d4e"));
    EXPECT_EQ(body.updatedAt, sent);
    EXPECT_EQ(body.deviceId, QStringLiteral("ios-DEVICE"));
    EXPECT_EQ(body.primaryType, QStringLiteral("richText"));
    // Cut on a character boundary: the second é would pass 1024 bytes.
    EXPECT_EQ(body.title.toUtf8().size(), 1023);
    EXPECT_EQ(body.canonicalUti.size(), 128);
    EXPECT_EQ(body.sortKey, QStringLiteral("k5"));
    ASSERT_EQ(body.representations.size(), 1);
    // Representation data travels as base64: the 8 bytes of markup become 12 characters, the last
    // one padding.
    EXPECT_EQ(body.representations[0].data, QStringLiteral("PGI+eDwvYj4="));
    EXPECT_TRUE(body.representations[0].platformOnly);
    // Building the body leaves the placement open. Both fields stay unset until `fill` chooses one
    // of them.
    EXPECT_FALSE(body.contentInline);
    EXPECT_FALSE(body.blobId);

    // A raw type outside the known ones is sent as "other", so an unknown type still yields a
    // body.
    c->setTypeRawValue(QStringLiteral("hologram"));
    EXPECT_EQ(clipUpsertBody(*c, {}).primaryType, QStringLiteral("other"));
}

TEST(ClipUpsertPayload, TextPlacementFollowsTheByteBoundaries)
{
    struct Case {
        qint64 bytes;
        const char* expected; // "inline", "blob" or an error code
    };
    // Both limits are inclusive: 65,536 bytes still go inline and 26,214,400 still go into a blob,
    // and one byte more moves to the next outcome.
    const Case cases[] = {
        {0, "inline"},
        {65'536, "inline"},
        {65'537, "blob"},
        {26'214'400, "blob"},
        {26'214'401, "payload_too_large"},
    };
    for (const auto& c : cases) {
        auto text = card(ClipType::text, QString(c.bytes, QLatin1Char('x')));
        const auto bytes = textBytes(*text);
        ASSERT_TRUE(bytes);
        // Guards the table itself: the letters are one byte each in UTF-8, so the character count
        // used to build the text is also the byte count being placed.
        ASSERT_EQ(bytes->size(), c.bytes);
        const auto placed = place(*text, *bytes);
        QString got = codeOf(placed);
        if (placed && std::holds_alternative<Inline>(*placed))
            got = QStringLiteral("inline");
        else if (placed && std::holds_alternative<NewBlob>(*placed))
            got = QStringLiteral("blob");
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.bytes;
    }
}

TEST(ClipUpsertPayload, MultiByteTextCountsUtf8Bytes)
{
    // 21,846 three-byte characters are 65,538 bytes though far fewer characters.
    auto text = card(ClipType::text, QString(21'846, QChar(0x20AC)));
    const auto placed = place(*text, *textBytes(*text));
    ASSERT_TRUE(placed);
    EXPECT_TRUE(std::holds_alternative<NewBlob>(*placed));
}

TEST(ClipUpsertPayload, TextThatExistsOnlyOnTheServerIsNotSent)
{
    // Empty content together with a blob id means the text has not been downloaded yet. Sending it
    // as empty would overwrite the real text, so it is an error, with -1 in place of an HTTP
    // status.
    const auto awaiting = textBytes(*card(ClipType::text, {}, QStringLiteral("blob-9")));
    ASSERT_FALSE(awaiting);
    EXPECT_EQ(awaiting.error().code, QStringLiteral("content_not_downloaded"));
    EXPECT_EQ(awaiting.error().httpStatus, -1);

    // Without a blob id the same empty content is really empty, and it is sent inline as zero
    // bytes.
    auto empty = card(ClipType::text);
    const auto placed = place(*empty, *textBytes(*empty));
    ASSERT_TRUE(placed);
    EXPECT_EQ(std::get<Inline>(*placed), Inline{QByteArray()});
}

TEST(ClipUpsertPayload, ImagePlacement)
{
    const QByteArray small(65'536, 'i');
    const QByteArray large(65'537, 'i');
    const QString blob = QStringLiteral("blob-1");
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
        std::optional<QString> blobID;
        Placement expected;
    };
    // Size is looked at before the blob: up to 65,536 bytes go inline even if a blob exists. Above
    // that, an existing blob saves the upload. With no local bytes the blob is all there is to
    // refer to.
    const Case cases[] = {
        {"missing file keeps the blob", std::nullopt, blob, ExistingBlob{blob}},
        {"small image goes inline though it has a blob", small, blob, Inline{small}},
        {"large image with a blob is not uploaded again", large, blob, ExistingBlob{blob}},
        {"large image without a blob is uploaded", large, std::nullopt, NewBlob{large}},
    };
    for (const auto& c : cases) {
        const auto placed = place(*card(ClipType::image, {}, c.blobID), c.bytes);
        ASSERT_TRUE(placed) << c.name;
        EXPECT_TRUE(*placed == c.expected) << c.name;
    }
    const auto missing = place(*card(ClipType::image), std::nullopt);
    EXPECT_EQ(codeOf(missing), QStringLiteral("missing_local_image"));
    // The cap comes before the reuse of a blob: one byte over 26,214,400 is refused although the
    // card has one. The card is of type `other`, which shows the cap is not limited to images.
    const auto tooLarge = place(*card(ClipType::other, {}, blob), QByteArray(26'214'401, 'o'));
    EXPECT_EQ(codeOf(tooLarge), QStringLiteral("payload_too_large"));
}

TEST(ClipUpsertPayload, ABlobTicketLeadsToAnUploadOnlyWhenTheBackendLacksTheBytes)
{
    BlobCreateResponseDTO::Upload upload{QStringLiteral("https://blobs.example/u"),
                                         QStringLiteral("PUT"), std::nullopt};
    struct Case {
        const char* name;
        bool alreadyUploaded;
        std::optional<BlobCreateResponseDTO::Upload> upload;
        std::optional<QString> cardBlob;
        const char* expected; // "existing", "upload" or an error code
    };
    // Either sign that the bytes are there ends in "existing": the flag, even if a ticket came
    // along, or a ticket id equal to the card's own blob, b-1. With b-0 on the card the bytes are
    // new, and then a missing upload ticket is an error.
    const Case cases[] = {
        {"already uploaded", true, upload, std::nullopt, "existing"},
        {"already uploaded without a ticket", true, std::nullopt, std::nullopt, "existing"},
        {"dedup on the card's own blob", false, std::nullopt, QStringLiteral("b-1"), "existing"},
        {"new bytes with a ticket", false, upload, QStringLiteral("b-0"), "upload"},
        {"new bytes without a ticket", false, std::nullopt, QStringLiteral("b-0"),
         "blob_ticket_missing"},
    };
    for (const auto& c : cases) {
        const BlobCreateResponseDTO ticket{QStringLiteral("b-1"), c.alreadyUploaded, c.upload};
        const auto step = afterTicket(ticket, c.cardBlob);
        QString got = step ? QString() : step.error().code;
        if (step && std::holds_alternative<ExistingBlob>(*step)) {
            got = QStringLiteral("existing");
            EXPECT_EQ(std::get<ExistingBlob>(*step).blobId, QStringLiteral("b-1"));
        } else if (step) {
            got = QStringLiteral("upload");
            EXPECT_EQ(std::get<Upload>(*step).blobId, QStringLiteral("b-1"));
            EXPECT_EQ(std::get<Upload>(*step).ticket.url, upload.url);
        }
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(ClipUpsertPayload, FillSetsExactlyOneOfInlineAndBlob)
{
    ClipUpsertDTO body;
    fill(body, Inline{"abc"});
    EXPECT_EQ(body.contentInline, QByteArray("abc"));
    EXPECT_FALSE(body.blobId);
    // The body is reused on purpose: the second call has to clear the inline bytes left by the
    // first.
    fill(body, ExistingBlob{QStringLiteral("b")});
    EXPECT_FALSE(body.contentInline);
    EXPECT_EQ(body.blobId, QStringLiteral("b"));
}

TEST(ClipUpsertPayload, PreSendRecordKeepsTheBlobOnlyOnTheVersionSent)
{
    auto known = card(ClipType::image);
    known->setServerKnown(true);
    // A card the server knows needs a record only when there is a blob id to keep.
    EXPECT_FALSE(needsPreSendRecord(*known, std::nullopt));
    EXPECT_TRUE(needsPreSendRecord(*known, QStringLiteral("b")));
    recordBeforeSend(*known, QStringLiteral("b"), sent);
    EXPECT_EQ(known->blobID(), QStringLiteral("b"));
    EXPECT_FALSE(known->pushAttempted());

    auto fresh = card(ClipType::text, QStringLiteral("x"));
    ASSERT_FALSE(fresh->serverKnown());
    // A card not yet known to the server needs the record even without a blob, because the attempt
    // itself has to be noted.
    EXPECT_TRUE(needsPreSendRecord(*fresh, std::nullopt));
    recordBeforeSend(*fresh, std::nullopt, sent);
    EXPECT_TRUE(fresh->pushAttempted());

    auto edited = card(ClipType::image);
    // One millisecond is enough to make this another version. The blob holds the bytes of the
    // version sent, so it must not be attached to the edited card.
    edited->setUpdatedAt(sent.addMSecs(1));
    recordBeforeSend(*edited, QStringLiteral("b"), sent);
    EXPECT_FALSE(edited->blobID());

    // The update time still matches here; the deletion alone keeps the blob off the card.
    auto deleted = card(ClipType::image);
    deleted->setDeletedAt(sent);
    recordBeforeSend(*deleted, QStringLiteral("b"), sent);
    EXPECT_FALSE(deleted->blobID());
}

TEST(ClipUpsertPayload, TheAnswerIsComparedAtWirePrecision)
{
    ClipDTO answer;
    answer.updatedAt = sent.addMSecs(1);
    EXPECT_EQ(answerAction(answer, sent), AnswerAction::mergeThenAcknowledge);
    answer.updatedAt = sent;
    EXPECT_EQ(answerAction(answer, sent), AnswerAction::acknowledge);
    answer.updatedAt = sent.addMSecs(-1);
    EXPECT_EQ(answerAction(answer, sent), AnswerAction::acknowledge);
    answer.deletedAt = sent;
    // The answer is 9.999 s newer than the time passed in, which would otherwise mean merging and
    // then acknowledging. A deletion in the answer takes precedence over the times.
    EXPECT_EQ(answerAction(answer, sent.addSecs(-10)), AnswerAction::mergeOnly);
}

TEST(ClipUpsertPayload, AcknowledgementTakesTheAnswerOnlyForTheVersionSent)
{
    ClipDTO answer;
    answer.updatedAt = sent;
    answer.blobId = QStringLiteral("server-blob");
    answer.byteSize = 4242;

    auto same = card(ClipType::image, {}, QStringLiteral("local-blob"));
    same->setExtensionUploadPending(true);
    acknowledge(*same, answer, sent);
    EXPECT_TRUE(same->serverKnown());
    EXPECT_FALSE(same->extensionUploadPending());
    EXPECT_FALSE(same->needsSync());
    EXPECT_EQ(same->blobID(), QStringLiteral("server-blob"));
    EXPECT_EQ(same->byteSize(), 4242);

    // An inline answer without a blob clears the card's.
    ClipDTO inlineAnswer = answer;
    inlineAnswer.blobId.reset();
    inlineAnswer.byteSize.reset();
    auto small = card(ClipType::image, {}, QStringLiteral("local-blob"));
    small->setByteSize(9);
    acknowledge(*small, inlineAnswer, sent);
    EXPECT_FALSE(small->blobID());
    // The two absent fields are treated differently: no blob id clears the card's, while no size
    // leaves the known 9 in place.
    EXPECT_EQ(small->byteSize(), 9);

    // The send did reach the server, so the card becomes known, but the later edit still has to go
    // out and keeps its own blob.
    auto edited = card(ClipType::image, {}, QStringLiteral("local-blob"));
    edited->setUpdatedAt(sent.addSecs(5));
    acknowledge(*edited, answer, sent);
    EXPECT_TRUE(edited->serverKnown());
    EXPECT_TRUE(edited->needsSync());
    EXPECT_EQ(edited->blobID(), QStringLiteral("local-blob"));

    // A newer answer (merged first) leaves blob and size to the merge.
    ClipDTO newer = answer;
    newer.updatedAt = sent.addSecs(1);
    auto raced = card(ClipType::image, {}, QStringLiteral("local-blob"));
    acknowledge(*raced, newer, sent);
    EXPECT_FALSE(raced->needsSync());
    EXPECT_EQ(raced->blobID(), QStringLiteral("local-blob"));
}
