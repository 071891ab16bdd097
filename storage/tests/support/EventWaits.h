#pragma once

#include <functional>

namespace pinora::testing {

// Runs the event loop until `done` is true or `timeoutMs` pass; gives `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs the event loop for `ms` milliseconds.
void runEventsFor(int ms);

} // namespace pinora::testing
