/*
 * Builds contexts on new clip stores, in memory or on disk, and puts folders and cards into them
 * for tests. A store that cannot be made ends the whole test process, so callers get a usable
 * context without checking for null. Saving is left to the caller.
 */
#include "support/MemoryStore.h"

#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "TestSupport.h"

#include <cstdlib>

namespace pinora::testing {

std::unique_ptr<ModelContext> memoryContext()
{
    ModelConfiguration configuration;
    configuration.isStoredInMemoryOnly = true;
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        std::abort(); // an in-memory store that cannot open leaves nothing to test
    return std::make_unique<ModelContext>(*container);
}

std::unique_ptr<ModelContext> diskContext()
{
    ModelConfiguration configuration;
    // The directory is made for this call.
    configuration.url = makeTempDir(QStringLiteral("store")) + QStringLiteral("/clips.store");
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        std::abort(); // a fresh store in a fresh directory that cannot open leaves nothing to test
    return std::make_unique<ModelContext>(*container);
}

std::shared_ptr<Folder> insertFolder(ModelContext& context, const QString& name)
{
    auto made = Folder::make(name, 0);
    context.insert(made);
    return made;
}

std::shared_ptr<ClipCard> insertCard(ModelContext& context, const std::shared_ptr<Folder>& folder,
                                     const QString& key, const QDateTime& updatedAt)
{
    auto made = ClipCard::make(key, QStringLiteral("body"), ClipType::text, folder);
    // Set outright after make, so the test alone decides the card's order and age: key "b" sorts
    // by "b", whatever make chose.
    made->setSortKey(key);
    made->setUpdatedAt(updatedAt);
    made->setNeedsSync(false);
    context.insert(made);
    return made;
}

} // namespace pinora::testing
