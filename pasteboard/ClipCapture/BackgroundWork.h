#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace pinora::ClipboardCapture {

// Runs `work` on the shared thread pool and resumes the awaiting coroutine on its own
// thread with the result. The result travels in a slot of its own rather than in the
// future, so that values without a default constructor can come back.
template <typename Work> QCoro::Task<std::invoke_result_t<Work&>> inBackground(Work work)
{
    using Value = std::invoke_result_t<Work&>;
    auto slot = std::make_shared<std::optional<Value>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([slot, promise, work = std::move(work)]() mutable {
        slot->emplace(work());
        promise->finish();
    });
    co_await done;
    Value value = std::move(**slot);
    co_return value;
}

} // namespace pinora::ClipboardCapture
