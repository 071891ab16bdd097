#pragma once

#include "ModelContext.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace pinora {
class ClipCard;
class Folder;
} // namespace pinora

namespace pinora::testing {

// A context on a fresh store of the clip schema kept in memory only.
std::unique_ptr<ModelContext> memoryContext();

// A context on a fresh store of the clip schema in a file of its own, for what needs a
// store on disk (leases, a second connection).
std::unique_ptr<ModelContext> diskContext();

// A new folder inserted into `context`, not saved.
std::shared_ptr<Folder> insertFolder(ModelContext& context, const QString& name);

// A new text card in `folder` inserted into `context`, not saved: sort key and title
// `key`, last updated at `updatedAt`, nothing left to sync.
std::shared_ptr<ClipCard> insertCard(ModelContext& context, const std::shared_ptr<Folder>& folder,
                                     const QString& key, const QDateTime& updatedAt);

} // namespace pinora::testing
