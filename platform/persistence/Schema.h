#pragma once

#include <functional>
#include <memory>

namespace pinora {

class StoredCard;
class StoredFolder;

// The store's schema: the two entities Folder and ClipCard, in that order, at one
// version, and the model classes that records of each entity materialise as.
struct Schema {
    int majorVersion = 1;
    int minorVersion = 1;
    int patchVersion = 0;
    // Each makes an empty object for a record read from the store; the plain stored
    // classes when not set.
    std::function<std::shared_ptr<StoredFolder>()> makeFolder;
    std::function<std::shared_ptr<StoredCard>()> makeCard;

    // PRAGMA user_version of a store of this schema.
    int storedVersion() const { return majorVersion * 10000 + minorVersion * 100 + patchVersion; }
};

} // namespace pinora
