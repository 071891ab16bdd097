#include "GuiStatementGuard.h"
#include "GuiThreadWaits.h"
#include "TestSupport.h"

#include <QStringList>

#include <cstdio>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

namespace pinora::testing {
int runRegisteredChild(const QString& role, const QStringList& args);
}

namespace {

bool isPending(const QStringList& pending)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return false;
    const QString suite = QString::fromUtf8(test->test_suite_name());
    const QString name = suite + QLatin1Char('.') + QString::fromUtf8(test->name());
    return pending.contains(name) || pending.contains(suite + QStringLiteral(".*"));
}

} // namespace

// Every test program starts a Qt application (offscreen or on the test's own Xvfb),
// and doubles as the second process of cross-process tests when called with
// "--pinora-child <role> [args...]".
//
// A program built with Qt Widgets runs under a QApplication, as Pinora does: Qt's headers
// then take the application for one (QTest's key clicks among them). This file is compiled
// into each test program for that reason.
int main(int argc, char** argv)
{
#ifdef QT_WIDGETS_LIB
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--pinora-child"))
        return pinora::testing::runRegisteredChild(arguments.at(2), arguments.mid(3));
    ::testing::InitGoogleTest(&argc, argv);
    const QString file = qEnvironmentVariable("PINORA_TEST_FILE");
    if (!file.isEmpty() && !pinora::testing::keepOnlyTestsOfFile(file)) {
        fprintf(stderr, "no test of this program comes from %s\n", qPrintable(file));
        return 1;
    }
    // With PINORA_GUI_WAIT_GUARD set (test-env.sh sets it), a wait on the GUI thread for
    // what another thread or process holds fails the test that caused it, unless the test
    // is one of PINORA_GUI_WAIT_GUARD_PENDING: tests of paths not yet moved off the GUI
    // thread, "Suite.Test" or "Suite.*", separated by ':'.
    if (!qEnvironmentVariableIsEmpty("PINORA_GUI_WAIT_GUARD")
        && qEnvironmentVariable("PINORA_GUI_WAIT_GUARD") != QLatin1String("0")) {
        const QStringList pending = qEnvironmentVariable("PINORA_GUI_WAIT_GUARD_PENDING")
                                        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        pinora::GuiThreadWaits::setHandler([pending](const QString& what, const QString& stack) {
            if (isPending(pending))
                return;
            ADD_FAILURE() << "the GUI thread waits for " << what.toStdString()
                          << "; called from:\n"
                          << stack.toStdString();
        });
    }
    pinora::testing::failTestsOnLargeGuiReads();
    // A statement that does more than a frame's work on the GUI thread fails the test that
    // ran it with PINORA_GUI_STATEMENT_GUARD=1, as `make test` runs them; tests of paths moved
    // off the GUI thread turn it on for themselves (testing::FailOnLongGuiStatements).
    pinora::testing::guardLongGuiStatementsAsConfigured();
    return RUN_ALL_TESTS();
}
