#pragma once

#include <future>
#include <utility>

namespace pinora::testing {

// Runs `work` on a thread of its own and gives its result: for a test's set-up or check
// that takes the store's "write" lease the blocking way, as worker threads and other
// processes do, and so must not run on the GUI thread.
template <typename Work> auto onHelperThread(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

} // namespace pinora::testing
