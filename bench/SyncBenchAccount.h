/*
 * Fills a fake backend with folders and text cards and builds the client transport that talks to
 * it. Seeding hands JSON records straight to the backend, while the transport goes through an
 * APIClient aimed at the backend's base URL. Both use the same device ID, so the seeded cards
 * carry the ID of the client that syncs them.
 */
#pragma once

// The account the sync benchmarks pull and push against: the fake backend on loopback,
// seeded with text cards over ten folders, and the transport that reaches it.

#include "APIClient.h"
#include "BackendTestSupport.h"
#include "FakeBackend.h"
#include "SyncTransport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace pinora::bench {

inline const QString syncDeviceID = QStringLiteral("linux-bench");

// Converts to UTC before formatting, so noon at UTC+2 is written as 10:00:00.000Z.
inline QString wireDate(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

inline std::shared_ptr<const SyncTransport> transportTo(const testing::FakeBackend& backend)
{
    // Each call makes its own FakeAuth and http::Session, so two transports share neither.
    return std::make_shared<APIClientTransport>(
        APIClient(std::make_shared<testing::FakeAuth>(), backend.baseURL(), syncDeviceID,
                  std::make_shared<http::Session>(), APIClient::RequestPolicy{60, true}));
}

// An account of `cards` text cards spread over ten folders.
inline void seedAccount(testing::FakeBackend& backend, int cards)
{
    // One moment serves every record, so timestamps cannot tell the seeded records apart.
    const QString at = wireDate(QDateTime::currentDateTimeUtc());
    QStringList folders;
    for (int i = 0; i < 10; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Kept in order for the card loop, which picks a folder by index.
        folders.append(id);
        backend.seedFolder(QJsonObject{{"id", id},
                                       {"name", QStringLiteral("Folder %1").arg(i)},
                                       {"sortOrder", i},
                                       {"createdAt", at},
                                       {"updatedAt", at}});
    }
    for (int i = 0; i < cards; ++i) {
        const QByteArray text = QStringLiteral("card %1 with some text to merge").arg(i).toUtf8();
        // Cards go round the folders in turn: with ten of them, card 23 lands in the one at index
        // 3. The sort key is zero-padded to six digits, so card 42 gets k000042 and text order
        // matches number order up to card 999,999. byteSize counts the plain text, not its longer
        // Base64 form.
        backend.seedClip(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"folderId", folders.at(i % folders.size())},
                                     {"createdAt", at},
                                     {"updatedAt", at},
                                     {"deviceId", syncDeviceID},
                                     {"primaryType", "text"},
                                     {"title", QStringLiteral("Card %1").arg(i)},
                                     {"sortKey", QStringLiteral("k%1").arg(i, 6, 10, QChar('0'))},
                                     {"canonicalMime", "text/plain"},
                                     {"canonicalUti", "public.utf8-plain-text"},
                                     {"contentInline", QString::fromLatin1(text.toBase64())},
                                     {"byteSize", text.size()},
                                     {"representations", QJsonArray()}});
    }
}

} // namespace pinora::bench
