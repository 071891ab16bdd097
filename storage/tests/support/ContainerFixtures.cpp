/*
 * Steers where the code under test finds its data directory by setting XDG_DATA_HOME for the life
 * of a fixture, and gives small file and child-process helpers.
 */
#include "support/ContainerFixtures.h"

#include "AppGroup.h"
#include "TestSupport.h"

#include <QFile>
#include <QThread>

#include <cstdio>

namespace pinora::testing {

ScopedEnvironment::ScopedEnvironment(const char* name, const QString& value) : m_name(name)
{
    // A variable that was unset leaves m_previous empty, so the destructor unsets it instead of
    // leaving it set to an empty text.
    if (qEnvironmentVariableIsSet(name))
        m_previous = qgetenv(name);
    qputenv(name, QFile::encodeName(value));
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_previous)
        qputenv(m_name.constData(), *m_previous);
    else
        qunsetenv(m_name.constData());
}

namespace {
QString pathBelowAFile()
{
    // No directory can be made below a regular file.
    const QString blocker = makeTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    writeFile(blocker, "not a directory");
    return blocker + QStringLiteral("/data");
}
} // namespace

NoContainer::NoContainer() : m_dataHome("XDG_DATA_HOME", pathBelowAFile()) {}

FreshContainer::FreshContainer() : m_dataHome("XDG_DATA_HOME", makeTempDir(QStringLiteral("data")))
{
}

QString FreshContainer::path() const
{
    return AppGroup::containerPath().value_or(QString());
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

int announceAndWait(const char* marker)
{
    std::printf("%s\n", marker);
    // Output to a pipe is buffered, so without the flush the parent would not see the marker while
    // the child sleeps.
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace pinora::testing
