#pragma once

#include "LeaseWait.h"
#include "support/ChildOutput.h"

#include <QString>
#include <QStringList>

#include <functional>

// Another process holding one of the store's leases, for tests of what a writer does
// while it cannot have the lease.
namespace pinora::testing {

// Starts a child that takes the lease `purpose` of the store at `storePath` and holds it
// for `holdMs` milliseconds (or until killed); returns once the child holds it. The
// child's words so far go to `output` when given.
ChildProcess holdLeaseInChild(const QString& storePath, const QString& purpose, int holdMs = 60000,
                              QByteArray* output = nullptr);

// The same with a role of the caller's ("hold-lease-and-spawn"), whose first words are
// "held".
ChildProcess startLeaseHolder(const QString& role, const QStringList& args,
                              QByteArray* output = nullptr);

// While it lives, a write the user started gives up after `patience` instead of the long
// wait the program allows, so a test can see what the user sees when the store stays busy.
class ShortUserWritePatience {
public:
    explicit ShortUserWritePatience(std::chrono::milliseconds patience)
        : m_before(userWritePatience())
    {
        setUserWritePatience(patience);
    }
    ShortUserWritePatience(const ShortUserWritePatience&) = delete;
    ShortUserWritePatience& operator=(const ShortUserWritePatience&) = delete;
    ~ShortUserWritePatience() { setUserWritePatience(m_before); }

private:
    std::chrono::milliseconds m_before;
};

// Runs `write` on `context`'s store as the window runs a write the user started
// (userWrite): the "write" lease is waited for while the event loop turns, then the write
// runs under it. For tests of writes that the window makes this way.
Status writeAsTheWindowDoes(ModelContext& context, std::function<Status()> write);
template <typename T>
Result<T> writeAsTheWindowDoes(ModelContext& context, std::function<Result<T>()> write)
{
    std::optional<Result<T>> answer;
    const Status written = writeAsTheWindowDoes(context, [&]() -> Status {
        answer = write();
        return *answer ? Status() : Status(answer->error());
    });
    if (!answer)
        return written.error();
    return std::move(*answer);
}

} // namespace pinora::testing
