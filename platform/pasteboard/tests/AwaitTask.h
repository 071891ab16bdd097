#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pinora::testing {

// Runs the event loop until the task is done and gives its result; unlike
// QCoro::waitFor it needs no default-constructible result type.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto done = task.then([&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

} // namespace pinora::testing
