#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pinora::testing {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};

// Points the user's data directory below a regular file, so that neither the app-group
// container nor anything else under it can be made while the object lives.
class NoContainer {
public:
    NoContainer();

private:
    ScopedEnvironment m_dataHome;
};

// Points the user's data directory at a fresh empty directory: a new, empty container.
class FreshContainer {
public:
    FreshContainer();
    // The container directory, made.
    QString path() const;

private:
    ScopedEnvironment m_dataHome;
};

void writeFile(const QString& path, const QByteArray& bytes);

// For a child that holds something: prints `marker` on a line of its own so the parent
// knows, then waits to be killed.
int announceAndWait(const char* marker);
std::optional<QByteArray> fileBytes(const QString& path);

} // namespace pinora::testing
