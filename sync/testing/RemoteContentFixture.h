#pragma once

#include "APIClient.h"
#include "BackendFixture.h"
#include "BlobURL.h"
#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "Folder.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "SyncTransport.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace pinora::testing {

// A library in memory with a blob directory of its own beside the fake backend, and a
// transport that may fetch the backend's blobs over loopback: the ground of the tests of
// what brings a card's content here from the server.
class RemoteContentFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        BlobURL::setLoopbackHTTPAllowed(true);
        transport = std::make_shared<APIClientTransport>(client());
    }
    void TearDown() override { BlobURL::setLoopbackHTTPAllowed(false); }

    // A saved card of `type` without content; its content is the blob `blobID` when given.
    std::shared_ptr<ClipCard> card(ClipType type, std::optional<QString> blobID = std::nullopt)
    {
        auto made = insertCard(*context, folder, QStringLiteral("k"), then);
        made->setType(type);
        made->setContent(QString());
        made->setBlobID(blobID);
        EXPECT_TRUE(store.save());
        return made;
    }

    const QDateTime then =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);
    std::unique_ptr<ModelContext> context = memoryContext();
    ImageStore images{makeTempDir(QStringLiteral("blobs"))};
    ClipLocalStore store{*context, images};
    std::shared_ptr<Folder> folder = insertFolder(*context, QStringLiteral("Inbox"));
    // Made once the backend listens.
    std::shared_ptr<APIClientTransport> transport;
};

} // namespace pinora::testing
