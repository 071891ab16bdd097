#pragma once

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pinora::testing {

// A library in memory with a saved folder "Inbox", and saved cards and folders on demand:
// the ground most card-action tests stand on.
struct MemoryLibrary {
    std::shared_ptr<Folder> addFolder(const QString& name)
    {
        auto folder = Folder::make(name, 0);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }

    // A saved card in `folder` (the inbox when none).
    std::shared_ptr<ClipCard> addCard(const QString& content, ClipType type,
                                      std::shared_ptr<Folder> folder = nullptr,
                                      const QString& title = QStringLiteral("Title"))
    {
        folder = folder ? folder : inbox;
        auto card = ClipCard::make(title, content, type, folder);
        card->setFolderID(folder->id());
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        return card;
    }

    // The live cards of `folder`, in folder order.
    QList<std::shared_ptr<ClipCard>> cardsIn(const std::shared_ptr<Folder>& folder)
    {
        FetchDescriptor<ClipCard> in;
        in.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
        in.sortBy = ClipCard::folderSort();
        return context->fetch(in).value();
    }

    std::unique_ptr<ModelContext> context = memoryContext();
    std::shared_ptr<Folder> inbox = addFolder("Inbox");
};

} // namespace pinora::testing
