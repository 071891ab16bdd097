/*
 * Gives test programs their scratch folders, their second processes and the handlers that turn
 * guard reports into test failures. Roles are registered in a table while the program's statics
 * are set up; startChild then runs this same executable with a role name, and runRegisteredChild
 * looks that name up in the child's own copy of the table. runChild adds waiting, a time limit and
 * clean-up to startChild.
 */
#include "TestSupport.h"

#include "GuiStatementGuard.h"
#include "GuiThreadGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pinora::testing {
namespace {
QHash<QString, ChildMain>& roles()
{
    // Built on first use, because registrations run from static initialisers in other source
    // files, whose order is not fixed.
    static QHash<QString, ChildMain> r;
    return r;
}
} // namespace

QString testRoot()
{
    const QString root = qEnvironmentVariable("PINORA_TEST_ROOT");
    return root.isEmpty() ? QDir::tempPath() : root;
}

QString makeTempDir(const QString& prefix)
{
    QTemporaryDir dir(testRoot() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    // The folder must outlive this local object, whose destructor would otherwise delete it on
    // return.
    dir.setAutoRemove(false);
    return dir.path();
}

bool registerChildRole(const char* role, ChildMain fn)
{
    // Test files share one program per module: two files naming one role would hand
    // every child of the first file to the second file's function.
    const QString name = QString::fromLatin1(role);
    const auto existing = roles().constFind(name);
    // Registering the same function again under its role is accepted.
    if (existing != roles().constEnd() && *existing != fn)
        qFatal("child role \"%s\" is registered twice", role);
    roles().insert(name, fn);
    return true;
}

int runRegisteredChild(const QString& role, const QStringList& args)
{
    const auto it = roles().constFind(role);
    // An unknown role ends the child with 127, the code shells use for a command not found.
    if (it == roles().constEnd())
        return 127;
    return (*it)(args);
}

bool keepOnlyTestsOfFile(const QString& stem)
{
    ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    // Becomes a list of full test names joined by ':', such as "Store.opens:Store.closes".
    std::string filter;
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo* test = suite->GetTestInfo(j);
            // Compares names without folder or last suffix: "tests/StoreTests.cpp" matches the
            // stem "StoreTests".
            if (QFileInfo(QString::fromUtf8(test->file())).completeBaseName() != stem)
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(suite->name()) + '.' + test->name();
        }
    }
    if (filter.empty())
        return false;
    // A filter given on the command line is the developer's own choice and stands.
    if (GTEST_FLAG_GET(filter) == "*")
        GTEST_FLAG_SET(filter, filter);
    return true;
}

QProcess* startChild(const QString& role, const QStringList& args)
{
    // The process has no parent, so the caller must delete it.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QCoreApplication::applicationFilePath(),
                   QStringList{QStringLiteral("--pinora-child"), role} + args);
    process->waitForStarted();
    return process;
}

ChildResult runChild(const QString& role, const QStringList& args, int timeoutMs)
{
    QProcess* process = startChild(role, args);
    ChildResult result;
    // A child that crashes, never starts or exceeds timeoutMs leaves exitCode at -1.
    if (process->waitForFinished(timeoutMs) && process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    else
        process->kill();
    // Gives a killed child up to a second to end before its output is read; for one already
    // finished this returns at once.
    process->waitForFinished(1000);
    result.output = process->readAll();
    delete process;
    return result;
}

void failTestsOnLargeGuiReads()
{
    GuiThreadGuard::setHandler([](const QString& what, const QString& stack) {
        ADD_FAILURE() << qPrintable(what) << "\n" << qPrintable(stack);
    });
}

void failTestsOnLongGuiStatements()
{
    GuiThreadGuard::setStatementHandler([](const QString& what, const QString& stack) {
        ADD_FAILURE() << qPrintable(what) << "\n" << qPrintable(stack);
    });
}

void guardLongGuiStatementsAsConfigured()
{
    // Any value but exactly "1" installs an empty handler, which also takes off one set earlier by
    // a single test.
    if (qEnvironmentVariable("PINORA_GUI_STATEMENT_GUARD") == QLatin1String("1"))
        failTestsOnLongGuiStatements();
    else
        GuiThreadGuard::setStatementHandler({});
}

} // namespace pinora::testing
