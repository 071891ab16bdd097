#pragma once

#include "PinoraE2e.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

namespace pinora::e2e {

// The user's images folder beside the store.
inline QString imagesPath(const Session& user)
{
    return QFileInfo(user.storePath()).absoluteDir().filePath(QStringLiteral("blobs"));
}

// Writes the original and the thumbnail of `cards` image cards into the user's images
// folder, last changed a month ago, as a library in use has them; their paths.
inline QStringList writeLibraryImages(const Session& user, int cards)
{
    const QDir blobs(imagesPath(user));
    EXPECT_TRUE(QDir().mkpath(blobs.path()));
    QStringList images;
    for (int card = 0; card < cards; ++card) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        for (const char* kind : {"orig", "thumb"}) {
            const QString path =
                blobs.filePath(QStringLiteral("%1-%2.img").arg(id, QLatin1String(kind)));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write("image bytes");
            file.flush();
            EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30),
                                         QFileDevice::FileModificationTime));
            images << path;
        }
    }
    return images;
}

// The library's store as a failed restore or a full disk leaves it: an empty file.
inline void emptyTheStore(const Session& user)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(user.storePath() + suffix);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(user.storePath()).absolutePath()));
    QFile empty(user.storePath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
}

// Starts Pinora over a library whose store is lost, twice, as a user who starts it again
// does: each start shows the store-unavailable screen, with `failure` in its log, and runs
// no clean-up; each ends at log-out. The first start's screen is saved as "<name>.png" when
// PINORA_E2E_SHOTS names a directory.
inline void startTwiceOverALostStore(Session& user, const QString& failure, const QString& name)
{
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "second start");
        auto& app = user.start();
        const QString window = user.waitForWindow();
        ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
        EXPECT_TRUE(app.waitForLog(QStringLiteral("store open failed (launch) [") + failure))
            << app.log().join('\n').toStdString();
        const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
        if (start == 1 && !shots.isEmpty()) {
            Session::waitUntil([] { return false; }, 800);
            user.screenshot().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        ASSERT_TRUE(app.stop());
        EXPECT_EQ(app.count(QStringLiteral("orphan image cleanup")), 0)
            << app.log().join('\n').toStdString();
    }
}

} // namespace pinora::e2e
