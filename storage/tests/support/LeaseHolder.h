#pragma once

#include "LeaseWait.h"
#include "support/ChildOutput.h"

#include <QString>
#include <QStringList>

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

} // namespace pinora::testing
