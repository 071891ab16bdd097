#pragma once

#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pinora::testing {

// A store in a file of its own with a saved folder "Inbox": only such a store is guarded by
// the "write" lease that another process can hold.
struct DiskStore {
    DiskStore()
    {
        configuration.url = makeTempDir() + "/default.store";
        auto container = ClipStore::makeContainer(configuration);
        EXPECT_TRUE(container.ok());
        if (!container)
            return;
        context = std::make_unique<ModelContext>(*container);
        context->insert(inbox);
        EXPECT_TRUE(context->save().ok());
    }

    // What the store holds, read by a context of its own, in folder order.
    QList<std::shared_ptr<ClipCard>> storedCards() const
    {
        FetchDescriptor<ClipCard> all;
        all.predicate = CardKey::deletedAt.isNull();
        all.sortBy = ClipCard::folderSort();
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return {};
        auto cards = (*reader)->fetch(all);
        return cards ? *cards : QList<std::shared_ptr<ClipCard>>{};
    }

    // Saves a text card in Inbox; the card as `grid` lists it, without its body (nothing
    // when the grid does not find it).
    std::shared_ptr<ClipCard> saveListed(ModelContext& grid, const QString& title,
                                         const QString& body, std::shared_ptr<ClipCard>* saved = nullptr)
    {
        auto card = ClipCard::make(title, body, ClipType::text, inbox);
        card->setFolderID(inbox->id());
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        if (saved)
            *saved = card;
        FetchDescriptor<ClipCard> listed;
        listed.fetchOnly(CardKey::title);
        auto found = grid.fetch(listed);
        return found && found->size() == 1 ? found->first() : nullptr;
    }

    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<Folder> inbox = Folder::make("Inbox", 0);
};

} // namespace pinora::testing
