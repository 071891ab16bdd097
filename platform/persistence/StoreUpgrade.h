#pragma once

#include "ModelConfiguration.h"
#include "Schema.h"

namespace pinora::StoreUpgrade {

// Whether the store file is of a former layout that the next writable open moves over to
// this one: a read of its version, without waiting on other processes. False when the file
// is missing, current or unreadable (the open then says what is wrong).
bool awaits(const Schema& schema, const ModelConfiguration& configuration);

} // namespace pinora::StoreUpgrade
