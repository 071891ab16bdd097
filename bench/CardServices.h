#pragma once

// What the main window hands its card views, over a library's context: a pasteboard of its
// own, the image store beside the library, toasts, copy feedback without text recognition,
// the card selection and the place for share files.

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "ShareExports.h"
#include "ToastCenter.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace pinora::bench {

struct CardServices {
    MemoryPasteboard board;
    LocalCardAssets assets;
    ToastCenter toast;
    CardCopyFeedback feedback;
    CardSelection selection{&toast};
    std::unique_ptr<CardsEnvironment> environment;

    CardServices(ModelContext& context, const QString& libraryDir)
        : assets(ImageStore(libraryDir + QStringLiteral("/blobs"))),
          feedback(board, assets,
                   [](QByteArray, CancellationToken) -> QCoro::Task<ImageTextRecognition::Outcome> {
                       co_return ImageTextRecognition::Failure::cancelled;
                   })
    {
        CardsEnvironment::Services services;
        services.context = &context;
        services.toast = &toast;
        services.copyFeedback = &feedback;
        services.selection = &selection;
        services.assets = &assets;
        services.pasteboard = &board;
        // Share files go where the program puts them, under the runtime directory.
        services.shareRoot = ShareExports::root();
        environment = std::make_unique<CardsEnvironment>(std::move(services));
    }
};

} // namespace pinora::bench
