#include "support/MemoryStore.h"

#include "ClipStore.h"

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

} // namespace pinora::testing
