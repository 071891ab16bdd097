#pragma once

#include <QCoroTask>

namespace pinora::testing {

// A task without a result as one that gives true when it ends, for `await`.
inline QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await task;
    co_return true;
}

} // namespace pinora::testing
