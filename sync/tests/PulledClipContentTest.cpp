/*
 * Pulls clip content and checks the text returned, the image files written, the downloads made and
 * the deferral messages logged. withBlob() uploads bytes to the fake backend and gives back a
 * record that points at them; pull() then runs that record, or one carrying inline bytes, for the
 * current clipID. Text comes back as the result, while images and other bytes end up as files in
 * the image store under that id. Download counts start afresh at each withBlob(), because it wipes
 * the backend's request log.
 */
#include "PulledClipContent.h"
#include "AwaitTask.h"
#include "BackendFixture.h"
#include "BlobURL.h"
#include "ClipCard.h"
#include "TestImages.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

using namespace pinora;
using namespace pinora::testing;

namespace {

// At file scope because a Qt message handler is a plain function pointer: the lambda that fills
// this list cannot capture the fixture.
QStringList deferrals;

// Pulled content against the fake backend: blobs are uploaded there and fetched back by
// the URL the server hands out, as a pull would.
class PulledContent : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // A static setting that outlives the fixture, so TearDown turns it off again for the tests
        // that follow.
        BlobURL::setLoopbackHTTPAllowed(true);
        deferrals.clear();
        // Takes over all Qt logging for the length of a test. Messages that do not match are
        // dropped, since nothing is passed on to the previous handler.
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category).endsWith(".sync") &&
                    message.contains(QLatin1String("deferred")))
                    deferrals.append(message);
            });
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        BlobURL::setLoopbackHTTPAllowed(false);
    }

    // A record with `bytes` uploaded as its blob, and the URL to download it.
    ClipDTO withBlob(const QByteArray& bytes)
    {
        APIClientTransport transport(client());
        const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        auto ticket = await(transport.createBlob(sha, bytes.size(), {}));
        EXPECT_TRUE(ticket);
        if (!ticket)
            return {};
        // The ticket may come without an upload part; then no bytes are sent and the download URL
        // is asked for straight away.
        if (ticket->upload) {
            auto uploaded = await(transport.uploadBlob(
                bytes, ticket->upload->url, ticket->upload->method,
                ticket->upload->headers.value_or(QMap<QString, QString>()), {}));
            EXPECT_TRUE(uploaded);
        }
        auto url = await(transport.blobURL(ticket->blobId, {}));
        EXPECT_TRUE(url);
        ClipDTO dto;
        dto.blobId = ticket->blobId;
        dto.blobUrl = url ? *url : QString();
        // Forgets the requests made so far, so that downloads() counts only what a pull does with
        // this record.
        backend.clearRequests();
        return dto;
    }

    QString pull(const ClipDTO& dto, ClipType type, bool hasLocal = false)
    {
        return await(content.content(dto, clipID, type, hasLocal));
    }
    int downloads() const { return backend.requests(QStringLiteral("/download/")).size(); }
    bool hasFile(BlobKind kind) const { return images.exists(clipID, kind); }

    ImageStore images{makeTempDir(QStringLiteral("blobs"))};
    // Must stay below images, which it is built from: members are initialised in the order they
    // are declared.
    PulledClipContent content{images, std::make_shared<APIClientTransport>(client())};
    // pull() and hasFile() both work on this id, so a test that brings its own card has to put the
    // card's id here first.
    QUuid clipID = QUuid::createUuid();

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(PulledContent, TextComesInlineRepairedOrFromTheBlob)
{
    ClipDTO inlineBody;
    // C3 A9 is valid UTF-8 for é and stays; FF can never occur in UTF-8 and becomes U+FFFD, while
    // the text around it survives.
    inlineBody.contentInline = QByteArray("caf\xC3\xA9 \xFF end");
    EXPECT_EQ(pull(inlineBody, ClipType::text), QStringLiteral("café \uFFFD end"));

    const ClipDTO blob = withBlob(QByteArray("the whole body"));
    EXPECT_EQ(pull(blob, ClipType::text), QStringLiteral("the whole body"));
    EXPECT_EQ(downloads(), 1);
    EXPECT_TRUE(deferrals.isEmpty());
}

TEST_F(PulledContent, AMissingTextBodyIsDeferredOnceOrKeptWithoutARequest)
{
    struct Case {
        const char* name;
        bool blobID;
        bool url;
        bool emptyAnswer;
        bool hasLocal;
        int deferrals;
        int downloads;
    };
    // An empty answer costs one request and is deferred; without a URL there is nothing to
    // request, yet the blob id says a body exists, so that is deferred too. A body already held
    // stops the pull before any request, and without a blob id no body is expected, so neither
    // logs anything.
    const Case cases[] = {
        {"empty download", true, true, true, false, 1, 1},
        {"no blob url", true, false, false, false, 1, 0},
        {"body already held", true, true, false, true, 0, 0},
        {"no blob at all", false, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        ClipDTO dto = withBlob(QByteArray(c.name));
        if (!c.blobID)
            dto.blobId.reset();
        if (!c.url)
            dto.blobUrl.reset();
        if (c.emptyAnswer)
            backend.injectFault(Fault::answer("GET", QStringLiteral("/download/"), 200, {},
                                              "application/octet-stream"));
        deferrals.clear();
        // A null and an empty QString compare equal, so this check does not tell the two apart.
        EXPECT_EQ(pull(dto, ClipType::text, c.hasLocal), QString()) << c.name;
        EXPECT_EQ(deferrals.size(), c.deferrals) << c.name;
        EXPECT_EQ(downloads(), c.downloads) << c.name;
    }
}

TEST_F(PulledContent, ImagesFillOnlyTheMissingFiles)
{
    const QByteArray png = pngBytes();
    ClipDTO inlineImage;
    inlineImage.contentInline = png;
    EXPECT_EQ(pull(inlineImage, ClipType::image), QString());
    ASSERT_TRUE(hasFile(BlobKind::original));
    ASSERT_TRUE(hasFile(BlobKind::thumbnail));

    // Present files are never overwritten.
    ASSERT_TRUE(images.store("kept", clipID, BlobKind::original));
    ASSERT_TRUE(images.store("kept-thumb", clipID, BlobKind::thumbnail));
    EXPECT_EQ(pull(inlineImage, ClipType::image), QString());
    // The stored markers are not PNG data, so any rewrite from the pulled image would show here.
    EXPECT_EQ(images.data(clipID, BlobKind::original), std::optional<QByteArray>("kept"));
    EXPECT_EQ(images.data(clipID, BlobKind::thumbnail), std::optional<QByteArray>("kept-thumb"));

    // An original without its thumbnail is no local content: the blob comes down and only
    // the thumbnail is written.
    const ClipDTO blob = withBlob(png);
    auto card = ClipCard::make(QString(), QString(), ClipType::image, nullptr);
    card->setBlobID(blob.blobId);
    // From here pull() fills the files of the same clip that hasLocalContent() looks up through
    // the card.
    clipID = card->id();
    ASSERT_TRUE(images.store("kept", clipID, BlobKind::original));
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::image, *card));
    EXPECT_EQ(pull(blob, ClipType::image), QString());
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(images.data(clipID, BlobKind::original), std::optional<QByteArray>("kept"));
    EXPECT_TRUE(hasFile(BlobKind::thumbnail));
    EXPECT_TRUE(content.hasLocalContent(blob, ClipType::image, *card));
    // Both files and the blob id still match, so the differing type alone makes this false.
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::other, *card));
}

TEST_F(PulledContent, AFailedImageDownloadLeavesNoFileAndNoLogLine)
{
    const ClipDTO blob = withBlob(pngBytes());
    backend.injectFault(Fault::answer("GET", QStringLiteral("/download/"), 404, {}));
    EXPECT_EQ(pull(blob, ClipType::image), QString());
    // The fixture made a new clipID for this test, so a file found under it could only come from
    // this pull.
    EXPECT_FALSE(hasFile(BlobKind::original));
    EXPECT_FALSE(hasFile(BlobKind::thumbnail));
    EXPECT_TRUE(deferrals.isEmpty());
}

TEST_F(PulledContent, OtherBytesThatAreNoImageGetAnOriginalOnly)
{
    ClipDTO dto;
    dto.contentInline = QByteArray("%PDF-1.7 not an image");
    EXPECT_EQ(pull(dto, ClipType::other), QString());
    EXPECT_TRUE(hasFile(BlobKind::original));
    // The bytes cannot be decoded as an image, so there is nothing to make a thumbnail from; the
    // original is stored all the same.
    EXPECT_FALSE(hasFile(BlobKind::thumbnail));
}

TEST_F(PulledContent, LocalContentNeedsTheSameBlobAndTypeAndABody)
{
    const ClipDTO blob = withBlob(QByteArray("x"));
    auto card = ClipCard::make(QString(), QStringLiteral("held"), ClipType::text, nullptr);
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::text, *card)); // no blob id
    card->setBlobID(blob.blobId);
    // The one state that passes: same blob id, same type and a body. Each check below breaks a
    // single condition, so a false result points to that condition.
    EXPECT_TRUE(content.hasLocalContent(blob, ClipType::text, *card));
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::link, *card));
    card->setBlobID(QStringLiteral("other-blob"));
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::text, *card));
    // Puts the matching id back, leaving the empty body as the only reason for the last refusal.
    card->setBlobID(blob.blobId);
    card->setContent(QString());
    EXPECT_FALSE(content.hasLocalContent(blob, ClipType::text, *card));
}
