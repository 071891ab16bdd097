/*
 * Drives the sharing functions with real files in temporary directories and a fake file manager on
 * the session bus. The opening test passes its own opener, so no application is launched and the
 * recorded URL shows whether the opener was reached. The folder test calls once before its manager
 * is registered and once after, so it needs a session bus on which nothing else answers to that
 * name.
 */
#include "DesktopShare.h"

#include "AwaitTask.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

QString fileWith(const QString& name, const QByteArray& bytes,
                 QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    const QString path = QDir(makeTempDir()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    file.setPermissions(permissions);
    return path;
}

TEST(DesktopShare, RunnableFilesAreNeverOpenedByType)
{
    struct Case {
        QString name;
        QByteArray bytes;
        bool opens;
    };
    // The ELF bytes are split into two literals because E is a hex digit and would be read as part
    // of the \x7f escape. The explicit length 7 counts 1 + 3 + 3 bytes, and 64 zeros bring the
    // file to 71.
    const QList<Case> cases = {
        {"Report.pdf", "%PDF-1.4\n", true},
        {"notes.txt", "plain words", true},
        {"photo.png", QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {"run.sh", "echo hi\n", false},
        {"Pinora", "#!/bin/sh\nrm -rf ~\n", false},
        {"app.desktop", "[Desktop Entry]\nExec=evil\n", false},
        {"prog",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01",
                    7) +
             QByteArray(64, '\0'),
         false},
        {"tool.py", "print('x')\n", false},
        {"setup.exe", "MZ\x90\x00", false},
    };
    for (const Case& c : cases) {
        const QString path = fileWith(c.name, c.bytes);
        QUrl opened;
        const Status status = DesktopShare::openWithDefaultApplication(path, [&](const QUrl& url) {
            opened = url;
            return true;
        });
        EXPECT_EQ(status.ok(), c.opens) << c.name.toStdString();
        EXPECT_EQ(opened.isValid(), c.opens) << c.name.toStdString();
    }
    // Plain text by name and content, so only the execute permission can cause the refusal.
    const QString executable = fileWith("notes2.txt", "words", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(DesktopShare::mayOpenByType(executable));
}

// A file manager on the test's own session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

TEST(DesktopShare, ShowInFolderAsksTheFileManager)
{
    const QString path = fileWith("Report one.pdf", "%PDF");
    EXPECT_FALSE(await(DesktopShare::showInFolder(path)).ok()) << "no file manager yet";

    FakeFileManager manager;
    auto bus = QDBusConnection::sessionBus();
    // The object is registered before the service name, so it is in place once the name can be
    // found.
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    EXPECT_TRUE(await(DesktopShare::showInFolder(path)).ok());
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
}

} // namespace

#include "DesktopShareTest.moc"
