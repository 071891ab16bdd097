#pragma once

#include "ModelContext.h"

#include <memory>

namespace pinora::testing {

// A context on a fresh store of the clip schema kept in memory only.
std::unique_ptr<ModelContext> memoryContext();

} // namespace pinora::testing
