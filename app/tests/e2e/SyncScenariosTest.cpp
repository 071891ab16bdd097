/*
 * Runs one signed-in session through both directions in turn: a paste is pushed and looked up on
 * the backend, then a card seeded there is pulled and read back by clicking cards. The pushed
 * record links the halves, since the seeded card takes its folder and sort key from it.
 */
#include "SyncSteps.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

// Signed in, a card pasted here reaches the backend, and a card another device put there
// shows in the grid and is copied by a click.
TEST(Sync, CardsTravelBothWaysThroughTheBackend)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const SignedInHome home = startInSyncedFolder(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app.log().join('\n').toStdString();
    const QString window = home.window;

    const std::optional<QJsonObject> pushed =
        pasteAndPush(signIn, app, window, "from this desktop");
    ASSERT_TRUE(pushed) << app.log().join('\n').toStdString();
    const QString folderID = pushed->value(QStringLiteral("folderId")).toString();
    // The card's folder id must already resolve on the backend, or the record would point at
    // nothing.
    ASSERT_TRUE(signIn.backend.folder(folderID)) << "the card's folder went first";

    const QByteArray theirs = "from another desktop";
    signIn.backend.seedClip(
        anotherDevicesCard(*pushed, "text", "text/plain", "public.utf8-plain-text", theirs));
    QStringList shown;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            syncOnce(user, app, window);
            // Replaced on every round, so the check after the wait sees the last round's clicks:
            // both texts must turn up in that same round.
            shown = copiedByClicks(user, window, 2);
            return shown.contains(QString::fromLatin1(theirs));
        },
        60000))
        << shown.join(" | ").toStdString() << "\n"
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("from this desktop")));
}
