#include "support/LeaseHolder.h"

#include "AwaitTask.h"
#include "StoreLease.h"
#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <limits>

#include <cstdio>

namespace pinora::testing {
namespace {

// Child: takes the lease <purpose> (args[1]) of the store <path> (args[0]), says "held",
// keeps it for <ms> (args[2]) milliseconds or until killed, and exits.
int holdLease(const QStringList& args)
{
    ModelConfiguration configuration;
    configuration.url = args.value(0);
    const auto lease = StoreLease::acquire(configuration, args.value(1));
    if (!lease || !lease->has_value())
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::msleep(args.size() > 2 ? args.value(2).toULong() : 60000);
    return 0;
}
PINORA_CHILD_ROLE("hold-lease", holdLease);

} // namespace

ChildProcess startLeaseHolder(const QString& role, const QStringList& args, QByteArray* output)
{
    ChildProcess child(startChild(role, args));
    // The child either takes the lease and says so or ends: no time limit of ours decides.
    const QByteArray said = readUntil(*child, "held", std::numeric_limits<int>::max());
    // A test going on without the lease held would see its writes land and fail far away.
    EXPECT_TRUE(said.contains("held")) << "the child did not take the lease: " << said.toStdString();
    if (output)
        *output = said;
    return child;
}

ChildProcess holdLeaseInChild(const QString& storePath, const QString& purpose, int holdMs,
                              QByteArray* output)
{
    return startLeaseHolder(QStringLiteral("hold-lease"),
                            {storePath, purpose, QString::number(holdMs)}, output);
}

Status writeAsTheWindowDoes(ModelContext& context, std::function<Status()> write)
{
    return await(userWrite(nullptr, context, std::move(write)));
}

} // namespace pinora::testing
