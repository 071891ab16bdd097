#include "SyncSteps.h"
#include "WalkSteps.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <utility>

using namespace pinora;
using namespace pinora::e2e;

// Another device deleted the folder on show an hour ago, while this desktop could not pull;
// two cards pasted into it here meanwhile exist nowhere else, and a card the backend had is
// edited here since. The round that brings the deletion keeps the three in the folder new
// cards go to, the first one left, the edited one as a new card, puts them on the backend
// there and says so; the card the backend had and nobody changed goes with the folder.
TEST(Sync, CardsPastedIntoAFolderDeletedElsewhereAreKept)
{
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const SignedInHome home = startInSyncedFolder(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << logOf(app).toStdString();
    const QString window = home.window;
    const std::optional<QJsonObject> pushed = pasteAndPush(signIn, app, window, "pushed before");
    ASSERT_TRUE(pushed) << logOf(app).toStdString();
    const QString deletedID = pushed->value(QStringLiteral("folderId")).toString();
    const std::optional<QJsonObject> toEdit = pasteAndPush(signIn, app, window, "to edit");
    ASSERT_TRUE(toEdit) << logOf(app).toStdString();
    const QString editedID = toEdit->value(QStringLiteral("id")).toString();

    pinora::testing::Fault noPull =
        pinora::testing::Fault::answer("GET", QStringLiteral("/v1/sync"), 500,
                                       pinora::testing::errorEnvelope(QStringLiteral("internal")));
    noPull.times = -1;
    signIn.backend.injectFault(noPull);
    const QString anHourAgo =
        QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs);
    for (auto [record, isFolder] : {std::pair{*signIn.backend.folder(deletedID), true},
                                    std::pair{*pushed, false}, std::pair{*toEdit, false}}) {
        record.insert(QStringLiteral("updatedAt"), anHourAgo);
        record.insert(QStringLiteral("deletedAt"), anHourAgo);
        isFolder ? signIn.backend.seedFolder(record) : signIn.backend.seedClip(record);
    }
    // The card pushed last is the grid's first: the card menu's Edit (after Select and its
    // divider) opens the editor, a click puts the caret in the content, which is replaced.
    ASSERT_TRUE(openFirstCardMenu(user, app, window)) << logOf(app).toStdString();
    user.typeKeys(window, {"Down", "Down", "Return"});
    ASSERT_TRUE(app.waitForLog("editor opened")) << logOf(app).toStdString();
    const QSize size = user.windowSize(window);
    clickAt(user, window, QPoint(size.width() / 2, size.height() / 2 + 20));
    user.typeKeys(window, {"ctrl+a", "e", "d", "i", "t", "e", "d", "space", "h", "e", "r", "e"});
    user.typeKeys(window, {"ctrl+Return"});
    ASSERT_TRUE(app.waitForLog("editor closed")) << logOf(app).toStdString();
    ASSERT_EQ(storeValue(user, QStringLiteral("SELECT content FROM ClipCard JOIN ClipCardBody "
                                              "USING (pk) WHERE lower(id) = '%1';")
                                   .arg(editedID)),
              QStringLiteral("edited here"));
    int captures = app.count(QStringLiteral("clipboard captured: 1 added"));
    for (const char* text : {"kept one", "kept two"}) {
        copyText(QString::fromLatin1(text));
        ASSERT_TRUE(pasteAndWait(user, app, window, ++captures)) << logOf(app).toStdString();
    }
    const QString inDeleted = QStringLiteral("SELECT count(*) FROM ClipCard WHERE deletedAt IS "
                                             "NULL AND lower(folderID) = '%1';")
                                  .arg(deletedID);
    ASSERT_EQ(storeValue(user, inDeleted), QStringLiteral("4"));

    signIn.backend.clearFaults();
    user.typeKeys(window, {"ctrl+r"});
    const QRect toast(size.width() / 2 - 220, size.height() - 110, 440, 100);
    EXPECT_TRUE(readsAt(user, window, toast, QStringLiteral("Kept 3 cards")));
    keepShot(user, "kept-cards-toast");

    const QString landingID =
        storeValue(user, QStringLiteral("SELECT lower(id) FROM Folder WHERE deletedAt IS NULL "
                                        "ORDER BY sortOrder, id LIMIT 1;"));
    EXPECT_EQ(
        storeValue(
            user, QStringLiteral("SELECT name FROM Folder WHERE lower(id) = '%1';").arg(landingID)),
        QStringLiteral("Favorites"));
    // Pushed there: the store has them in step with the backend, which has them live there.
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return storeColumn(user,
                               QStringLiteral("SELECT content || ':' || needsSync || serverKnown "
                                              "FROM ClipCard JOIN ClipCardBody USING (pk) WHERE "
                                              "lower(folderID) = '%1' AND (content LIKE 'kept %' "
                                              "OR content = 'edited here') ORDER BY content;")
                                   .arg(landingID)) ==
                   QStringLiteral("edited here:01|kept one:01|kept two:01");
        },
        15000))
        << logOf(app).toStdString();
    for (const QByteArray& text :
         {QByteArray("kept one"), QByteArray("kept two"), QByteArray("edited here")}) {
        const std::optional<QJsonObject> onBackend = backendCardWithText(signIn.backend, text);
        ASSERT_TRUE(onBackend) << text.toStdString();
        EXPECT_FALSE(onBackend->contains(QStringLiteral("deletedAt"))) << text.toStdString();
        EXPECT_EQ(onBackend->value(QStringLiteral("folderId")).toString(), landingID);
    }
    EXPECT_EQ(storeValue(user, QStringLiteral("SELECT count(*) FROM Folder WHERE lower(id) = '%1';")
                                   .arg(deletedID)),
              QStringLiteral("0"));
    EXPECT_EQ(storeValue(user, QStringLiteral("SELECT count(*) FROM ClipCard JOIN ClipCardBody "
                                              "USING (pk) WHERE content = 'pushed before';")),
              QStringLiteral("0"));
    // The edit lives on in a card of its own: the backend keeps the one it had deleted.
    EXPECT_EQ(storeValue(user, QStringLiteral("SELECT count(*) FROM ClipCard WHERE lower(id) = "
                                              "'%1';")
                                   .arg(editedID)),
              QStringLiteral("0"));
    EXPECT_TRUE(signIn.backend.clip(editedID)->contains(QStringLiteral("deletedAt")));
}
