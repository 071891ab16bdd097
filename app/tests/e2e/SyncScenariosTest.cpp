#include "SignInSteps.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

namespace {

// The backend's card whose inline content is `text`, if any.
std::optional<QJsonObject> backendCardWithText(const pinora::testing::FakeBackend& backend,
                                               const QByteArray& text)
{
    for (const QString& id : backend.clipIDs()) {
        const std::optional<QJsonObject> clip = backend.clip(id);
        if (clip && QByteArray::fromBase64(
                        clip->value(QStringLiteral("contentInline")).toString().toLatin1()) == text)
            return clip;
    }
    return std::nullopt;
}

} // namespace

// Signed in, a card pasted here reaches the backend, and a card another device put there
// shows in the grid and is copied by a click.
TEST(Sync, CardsTravelBothWaysThroughTheBackend)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const SignedInHome home = startSignedIn(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app.log().join('\n').toStdString();
    const QString window = home.window;
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 3) &&
                app.waitForLog("home shows folder 2 of 2, 0 cards"))
        << app.log().join('\n').toStdString();

    copyText(QStringLiteral("from this desktop"));
    user.typeKeys(window, {"ctrl+v"});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("clipboard captured: 1 added")))
        << app.log().join('\n').toStdString();
    std::optional<QJsonObject> pushed;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            pushed = backendCardWithText(signIn.backend, "from this desktop");
            if (!pushed)
                user.typeKeys(window, {"ctrl+r"});
            return pushed.has_value();
        },
        30000))
        << app.log().join('\n').toStdString();
    const QString folderID = pushed->value(QStringLiteral("folderId")).toString();
    ASSERT_TRUE(signIn.backend.folder(folderID)) << "the card's folder went first";

    const QByteArray theirs = "from another desktop";
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    signIn.backend.seedClip(
        QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {"folderId", folderID},
                    {"createdAt", at},
                    {"updatedAt", at},
                    {"deviceId", QStringLiteral("another-desktop")},
                    {"primaryType", "text"},
                    {"title", ""},
                    {"sortKey", pushed->value(QStringLiteral("sortKey")).toString() + "0"},
                    {"canonicalMime", "text/plain"},
                    {"canonicalUti", "public.utf8-plain-text"},
                    {"contentInline", QString::fromLatin1(theirs.toBase64())},
                    {"byteSize", theirs.size()},
                    {"representations", QJsonArray()}});
    QStringList shown;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            const int finished = app.count(QStringLiteral("sync finished"));
            user.typeKeys(window, {"ctrl+r"});
            Session::waitUntil(
                [&] { return app.count(QStringLiteral("sync finished")) > finished; }, 10000);
            shown = copiedByClicks(user, window, 2);
            return shown.contains(QString::fromLatin1(theirs));
        },
        60000))
        << shown.join(" | ").toStdString() << "\n"
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("from this desktop")));
}
