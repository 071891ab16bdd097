#pragma once

#include <QString>

#include <functional>

// Nothing that can wait may run on the GUI thread. Code about to block on something another
// thread or process holds (the store's write lease, its lock) reports it here first; test
// programs install a handler that fails the running test with the caller's stack. Without a
// handler nothing is checked.
namespace pinora::GuiThreadWaits {

// Gets what is waited for and the stack of the caller, one frame a line.
using Handler = std::function<void(const QString& what, const QString& stack)>;

void setHandler(Handler handler);

// Calls the handler when one is installed, this is the application's main thread and no
// AllowWaits lives on it.
void check(const char* what);

// Lets the calling thread wait while it lives: for tests whose subject is a blocking path
// that the program runs on worker threads or in other processes (the blocking write lease,
// the launch maintenance, the extension writer), and that they drive from the test's thread.
class AllowWaits {
public:
    AllowWaits();
    ~AllowWaits();
    AllowWaits(const AllowWaits&) = delete;
    AllowWaits& operator=(const AllowWaits&) = delete;
};

} // namespace pinora::GuiThreadWaits
