/*
 * Drives one signed-in session against the fake backend. A card pushed from here serves as the
 * pattern for two seeded ones, a picture and a long text, so both land in the folder on show. Then
 * rounds of syncing and clicking go on until the clipboard has held the picture at its right size
 * and the text byte for byte.
 */
#include "SyncSteps.h"

#include "TestImages.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;
using pinora::testing::encodedPng;

// A card another device left with its picture only on the backend, and one whose text is
// only there, are copied whole by a click: nothing brings the picture here before it is
// wanted.
TEST(Sync, ContentThatIsOnlyOnTheBackendIsCopiedWhole)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const SignedInHome home = startInSyncedFolder(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app.log().join('\n').toStdString();
    const QString window = home.window;
    const std::optional<QJsonObject> pushed = pasteAndPush(signIn, app, window, "ours");
    ASSERT_TRUE(pushed) << app.log().join('\n').toStdString();

    const QByteArray png = encodedPng(60, 40, Qt::darkCyan);
    // 33 bytes repeated 200 times make 6600. The content goes into the backend's blob store and
    // the card carries only the blob's id, without `contentInline`.
    const QByteArray body = QByteArray("a text too long to travel inline ").repeated(200);
    signIn.backend.seedClip(anotherDevicesCard(*pushed, "image", "image/png", "public.png", png,
                                               signIn.backend.addBlob(png)));
    signIn.backend.seedClip(anotherDevicesCard(*pushed, "text", "text/plain",
                                               "public.utf8-plain-text", body,
                                               signIn.backend.addBlob(body)));

    bool copiedPicture = false;
    bool copiedBody = false;
    // The two flags only ever turn true, so picture and text may succeed in different rounds; a
    // card that has not arrived or loaded yet gets another try.
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            syncOnce(user, app, window);
            // Three places for our card and the two seeded ones, so the test needs no particular
            // order in the grid.
            for (int index = 0; index < 3; ++index) {
                // The dash marks the clipboard as untouched: anything else found there afterwards
                // came from the click. A click that brings nothing just runs out its 5 seconds,
                // and the next card is tried.
                copyText(QStringLiteral("-"));
                clickAt(user, window, cardPoint(user, window, index));
                Session::waitUntil(
                    [&] {
                        if (clipboardAs(QStringLiteral("TARGETS")).contains("image/png")) {
                            const QImage back =
                                QImage::fromData(clipboardAs(QStringLiteral("image/png")));
                            copiedPicture = copiedPicture || back.size() == QSize(60, 40);
                            return true;
                        }
                        const QString text = clipboardPlainText();
                        copiedBody = copiedBody || text.toUtf8() == body;
                        return text != QStringLiteral("-");
                    },
                    5000);
            }
            return copiedPicture && copiedBody;
        },
        60000))
        << "picture " << copiedPicture << ", text " << copiedBody << "\n"
        << app.log().join('\n').toStdString();
}
