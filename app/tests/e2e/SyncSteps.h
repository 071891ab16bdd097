#pragma once

#include "SignInSteps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace pinora::e2e {

// Signed in through Apple and showing the second folder, still empty: the window, or what
// went wrong.
inline SignedInHome startInSyncedFolder(SignInUser& signIn, Session::Program& app)
{
    const SignedInHome home = startSignedIn(signIn, app);
    if (!home.failure.isEmpty())
        return home;
    if (!chooseInFolderMenu(signIn.user, app, home.window, 3) ||
        !app.waitForLog(QStringLiteral("home shows folder 2 of 2, 0 cards")))
        return {{}, QStringLiteral("the second folder never showed")};
    return home;
}

// The backend's card whose inline content is `text`, if any.
inline std::optional<QJsonObject> backendCardWithText(const pinora::testing::FakeBackend& backend,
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

// Asks for a round from the keyboard and waits (10 s at most) for one to finish.
inline void syncOnce(Session& user, Session::Program& app, const QString& window)
{
    const int finished = app.count(QStringLiteral("sync finished"));
    user.typeKeys(window, {"ctrl+r"});
    Session::waitUntil([&] { return app.count(QStringLiteral("sync finished")) > finished; },
                       10000);
}

// Pastes `text` here and waits for it on the backend, asking for rounds meanwhile; its
// record there, or nothing.
inline std::optional<QJsonObject> pasteAndPush(SignInUser& signIn, Session::Program& app,
                                               const QString& window, const QByteArray& text)
{
    copyText(QString::fromUtf8(text));
    signIn.user.typeKeys(window, {"ctrl+v"});
    if (!app.waitForLog(QStringLiteral("clipboard captured: 1 added")))
        return std::nullopt;
    std::optional<QJsonObject> pushed;
    Session::waitUntil(
        [&] {
            pushed = backendCardWithText(signIn.backend, text);
            if (!pushed)
                signIn.user.typeKeys(window, {"ctrl+r"});
            return pushed.has_value();
        },
        30000);
    return pushed;
}

// A card as another device leaves it on the backend, in the folder and just after the
// sort key of `beside`; `content` goes inline or, when `blobID` is given, only there.
inline QJsonObject anotherDevicesCard(const QJsonObject& beside, const QString& type,
                                      const QString& mime, const QString& uti,
                                      const QByteArray& content,
                                      const std::optional<QString>& blobID = std::nullopt)
{
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QJsonObject card{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"folderId", beside.value(QStringLiteral("folderId"))},
                     {"createdAt", at},
                     {"updatedAt", at},
                     {"deviceId", QStringLiteral("another-desktop")},
                     {"primaryType", type},
                     {"title", ""},
                     {"sortKey", beside.value(QStringLiteral("sortKey")).toString() + "0"},
                     {"canonicalMime", mime},
                     {"canonicalUti", uti},
                     {"byteSize", content.size()},
                     {"representations", QJsonArray()}};
    if (blobID)
        card.insert(QStringLiteral("blobId"), *blobID);
    else
        card.insert(QStringLiteral("contentInline"), QString::fromLatin1(content.toBase64()));
    return card;
}

} // namespace pinora::e2e
