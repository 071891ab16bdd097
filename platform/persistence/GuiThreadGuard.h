#pragma once

#include <QString>

#include <functional>

// Keeps large reads off the GUI thread. Test programs install a handler that fails the
// running test with the caller's stack; the program itself installs none, so a read
// costs one comparison of its size.
namespace pinora::GuiThreadGuard {

// A card body above this many bytes is too large to read where the window waits on it.
inline constexpr qsizetype largeBodyBytes = 1024 * 1024;

// Gets what was read and the stack of the reader.
using Handler = std::function<void(const QString& what, const QString& stack)>;

// Replaces the handler; an empty one turns the guard off.
void setHandler(Handler handler);

// Hands a read of `bytes` to the handler when it is larger than largeBodyBytes and runs
// on the application's main thread.
void checkBodyRead(qsizetype bytes, const char* what);

// Lets the calling thread read large bodies while it lives: for tests that read a body
// on purpose to look at what was stored.
class AllowLargeReads {
public:
    AllowLargeReads();
    ~AllowLargeReads();
    AllowLargeReads(const AllowLargeReads&) = delete;
    AllowLargeReads& operator=(const AllowLargeReads&) = delete;
};

} // namespace pinora::GuiThreadGuard
