#include "FileChooser.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

// A save dialog opens on the proposed name in the home folder (never where the program was
// started), then in the folder the user last saved into.
TEST(FileChooser, ASaveOpensInTheHomeFolderThenWhereTheUserSavedLast)
{
    FileChooser* chooser = FileChooser::instance();
    EXPECT_EQ(chooser->saveFolder(), QUrl::fromLocalFile(QDir::homePath()));
    EXPECT_EQ(chooser->proposedFile(QStringLiteral("Notes #1.txt")),
              QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Notes #1.txt")));

    QSignalSpy changed(chooser, &FileChooser::saveFolderChanged);
    chooser->noteSavedIn(QUrl(QStringLiteral("https://example.com/folder")));
    chooser->noteSavedIn(QUrl(QStringLiteral("file:relative")));
    EXPECT_EQ(changed.count(), 0) << "only a local folder is remembered";

    const QString folder = QDir::tempPath();
    chooser->noteSavedIn(QUrl::fromLocalFile(folder));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chooser->proposedFile(QStringLiteral("Pinora.txt")),
              QUrl::fromLocalFile(folder + QStringLiteral("/Pinora.txt")));
}
