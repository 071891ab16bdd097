/*
 * Checks that a named post arrives exactly once at an observer, in the posting process and in
 * another one, and that an observer ends with its context object. Tests that cross processes start
 * a child in one of the roles registered here: one counts what it hears and answers through its
 * exit code, the other posts once. A counting child must say it is ready before the test posts, or
 * the post could come before it observes.
 */
#include "CrossProcessSignals.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;

namespace {

// Counts the posts of one name heard in this process.
struct PostCounter {
    // The callback captures this, so a counter must stay where it was built; its QObject member
    // already forbids copying.
    explicit PostCounter(const QString& name)
    {
        CrossProcessSignals::observe(name, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// Listens long enough after the first post to hear a duplicate, should one come.
void settleAfterFirst(const PostCounter& counter, int timeoutMs = 10000)
{
    (void)QTest::qWaitFor([&] { return counter.count > 0; }, timeoutMs);
    // The first wait ends at a count of 1. Events keep running here, so a duplicate would still
    // raise it to 2.
    QTest::qWait(400);
}

// Child: observes argv[0], says "ready", and exits with the number of posts it heard.
int countPosts(const QStringList& args)
{
    PostCounter counter(args.value(0));
    // Printed after the counter observes, and flushed because output to a pipe is buffered and the
    // parent is waiting for it.
    fputs("ready\n", stdout);
    fflush(stdout);
    settleAfterFirst(counter);
    return counter.count;
}
PINORA_CHILD_ROLE("count-posts", countPosts);

// Child: posts argv[0] once and lingers so the post is not lost with the connection.
int postOnce(const QStringList& args)
{
    CrossProcessSignals::post(args.value(0));
    QTest::qWait(300);
    return 0;
}
PINORA_CHILD_ROLE("post-once", postOnce);

std::unique_ptr<QProcess> startReadyChild(const QStringList& args)
{
    std::unique_ptr<QProcess> child(
        pinora::testing::startChild(QStringLiteral("count-posts"), args));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // The word may arrive in pieces, so output is gathered until it is whole. A child that exits
    // early ends the loop through waitForReadyRead.
    while (!output.contains("ready") && clock.elapsed() < 10000 && child->waitForReadyRead(10000))
        output += child->readAll();
    EXPECT_TRUE(output.contains("ready")) << output.toStdString();
    return child;
}

int exitCodeOf(QProcess& child)
{
    EXPECT_TRUE(child.waitForFinished(20000));
    // A crash gives -1, which no count of posts can be.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

TEST(CrossProcessSignals, PostReachesAnotherProcessExactlyOnce)
{
    ASSERT_TRUE(CrossProcessSignals::isCrossProcess());
    const QString name = QStringLiteral("com.brackwell.Pinora.test.once");
    auto child = startReadyChild({name});
    CrossProcessSignals::post(name);
    EXPECT_EQ(exitCodeOf(*child), 1);
}

TEST(CrossProcessSignals, PosterHearsItsOwnPostOnce)
{
    const QString name = QStringLiteral("com.brackwell.Pinora.test.self");
    PostCounter counter(name);
    CrossProcessSignals::post(name);
    settleAfterFirst(counter);
    EXPECT_EQ(counter.count, 1);
}

TEST(CrossProcessSignals, PostFromAnotherProcessReachesEveryObserverHereOnce)
{
    const QString name = QStringLiteral("com.brackwell.Pinora.test.incoming");
    PostCounter first(name);
    PostCounter second(name);
    PostCounter other(QStringLiteral("com.brackwell.Pinora.test.unrelated"));
    EXPECT_EQ(pinora::testing::runChild(QStringLiteral("post-once"), {name}).exitCode, 0);
    settleAfterFirst(first);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(other.count, 0);
}

TEST(CrossProcessSignals, ObserverStopsWithItsContext)
{
    const QString name = QStringLiteral("com.brackwell.Pinora.test.gone");
    int heard = 0;
    {
        QObject context;
        CrossProcessSignals::observe(name, &context, [&heard] { ++heard; });
    }
    // Observes the same name after the first context is gone, so the wait ends once the post has
    // gone round.
    PostCounter witness(name);
    CrossProcessSignals::post(name);
    settleAfterFirst(witness);
    EXPECT_EQ(heard, 0);
}

TEST(WithoutBus, PostsStayInThisProcessAndArriveOnceAfterPostReturns)
{
    if (CrossProcessSignals::isCrossProcess())
        GTEST_SKIP() << "a session bus is present";
    const QString name = QStringLiteral("com.brackwell.Pinora.test.local");
    PostCounter counter(name);
    CrossProcessSignals::post(name);
    // Still 0 here: delivery needs the event loop, which settleAfterFirst runs.
    EXPECT_EQ(counter.count, 0);
    settleAfterFirst(counter);
    EXPECT_EQ(counter.count, 1);
}
