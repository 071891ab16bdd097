#pragma once

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "ClipCard.h"
#include "Folder.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "TestSupport.h"
#include "ToastCenter.h"
#include "support/MemoryStore.h"

#include "MemoryLibrary.h"

#include <chrono>
#include <memory>

namespace pinora::testing {

// What a window hands its card views over a context: toast centre, copy feedback over an
// in-memory pasteboard, selection and the environment holding them.
struct CardServicesFixture {
    explicit CardServicesFixture(ModelContext& context)
        : environment(std::make_unique<CardsEnvironment>(services(context)))
    {
    }

    // What the environment is made of; a test may add to it and make its own.
    CardsEnvironment::Services services(ModelContext& context)
    {
        CardsEnvironment::Services services;
        services.context = &context;
        services.toast = &toast;
        services.copyFeedback = &feedback;
        services.selection = &selection;
        services.assets = &assets;
        services.pasteboard = &board;
        services.requestSync = [this](std::chrono::milliseconds after) {
            syncRequests.append(after);
        };
        services.shareRoot = makeTempDir(QStringLiteral("share"));
        return services;
    }

    QList<std::chrono::milliseconds> syncRequests;
    MemoryPasteboard board;
    LocalCardAssets assets{ImageStore(makeTempDir(QStringLiteral("blobs")))};
    ToastCenter toast;
    CardCopyFeedback feedback{
        board, assets,
        [](QByteArray, CancellationToken) -> QCoro::Task<ImageTextRecognition::Outcome> {
            co_return ImageTextRecognition::Failure::cancelled;
        }};
    CardSelection selection{&toast};
    std::unique_ptr<CardsEnvironment> environment;
};

// A library in memory with the services a card grid is handed by its window.
struct GridFixture : MemoryLibrary, CardServicesFixture {
    GridFixture() : CardServicesFixture(*context) {}

    std::shared_ptr<ClipCard> addTitled(const QString& title, const QString& content,
                                        ClipType type = ClipType::text)
    {
        auto card = addCard(content, type, inbox, title);
        // Each card in front of the ones added before it, as new cards go.
        card->setSortKey(QStringLiteral("m%1").arg(999 - added++, 3, 10, QLatin1Char('0')));
        EXPECT_TRUE(context->save().ok());
        return card;
    }
    int added = 0;
};

} // namespace pinora::testing
