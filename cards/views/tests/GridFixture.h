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

// A library in memory with what a card grid is handed by its window: toast centre, copy
// feedback over an in-memory pasteboard, selection and the environment holding them.
struct GridFixture : MemoryLibrary {
    GridFixture()
    {
        CardsEnvironment::Services services;
        services.context = context.get();
        services.toast = &toast;
        services.copyFeedback = &feedback;
        services.selection = &selection;
        services.assets = &assets;
        services.pasteboard = &board;
        services.requestSync = [this](std::chrono::milliseconds after) {
            syncRequests.append(after);
        };
        services.shareRoot = makeTempDir(QStringLiteral("share"));
        environment = std::make_unique<CardsEnvironment>(std::move(services));
    }

    std::shared_ptr<ClipCard> addTitled(const QString& title, const QString& content,
                                        ClipType type = ClipType::text)
    {
        return addCard(content, type, inbox, title);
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

} // namespace pinora::testing
