#pragma once

#include "AppActions.h"
#include "CardAssets.h"
#include "ClipCard.h"
#include "Folder.h"
#include "HomeEnvironment.h"
#include "ImageStore.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "support/MemoryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pinora::testing {

// A library in memory with what a home screen is made over: the card contents in a
// directory of their own, a pasteboard in memory, an action bus and an app-group suite
// of the test's own.
struct HomeFixture {
    HomeFixture()
    {
        // Both smart folders hidden unless a test shows them: targets are then the folders.
        groupDefaults.setString(QStringLiteral("hiddenSmartFolders"), hiddenSmart);
    }

    std::shared_ptr<Folder> addFolder(const QString& name, qint64 sortOrder)
    {
        auto folder = Folder::make(name, sortOrder);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }

    std::shared_ptr<ClipCard> addCard(const std::shared_ptr<Folder>& folder, const QString& text)
    {
        auto card = ClipCard::make(QString(), text, ClipType::text, folder);
        card->setFolderID(folder->id());
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        return card;
    }

    int cardsIn(const std::shared_ptr<Folder>& folder)
    {
        FetchDescriptor<ClipCard> in;
        in.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
        return int(context->fetch(in).value().size());
    }

    HomeEnvironment::Services services()
    {
        HomeEnvironment::Services services{*context, assets, pasteboard};
        services.actions = &actions;
        services.reloadWidgets = [this] { ++widgetReloads; };
        services.appGroupDefaults = &groupDefaults;
        return services;
    }

    QString hiddenSmart = QStringLiteral("recents,images");
    QTemporaryDir images;
    std::unique_ptr<ModelContext> context = memoryContext();
    LocalCardAssets assets{ImageStore(images.path())};
    MemoryPasteboard pasteboard;
    AppActions actions;
    MemoryDefaultsSuite groupDefaults;
    int widgetReloads = 0;
};

} // namespace pinora::testing
