/*
 * Pins down how shared files are named and written, and how a colour swatch picks and words its
 * label. The naming and swatch tests compare calls with fixed results, while the two file tests
 * write under temporary directories and then ask the file system what happened. Each test builds
 * its own inputs, so their order does not matter.
 */
#include "CardFileShare.h"
#include "ColorSwatch.h"

#include "TestSupport.h"
#include "UniformType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Slashes become hyphens, leading dots are dropped and control characters vanish, while inner dots
// and outer spaces stay. A title with nothing left, such as "..", falls back to Pinora, plus the
// extension if there is one.
TEST(ShareFileName, Table)
{
    // The limit counts UTF-8 bytes, not characters, and the extension comes on top: the expected
    // name is 199 + 4 = 203 bytes.
    const QString longTitle = QString(199, u'a') + QStringLiteral("é") + QStringLiteral("tail");
    struct Case {
        QString title;
        std::optional<QString> extension;
        QString name;
    };
    const QList<Case> cases = {
        {"Annual/report", QString("pdf"), "Annual-report.pdf"},
        {"...hidden", QString("png"), "hidden.png"},
        {"..", std::nullopt, "Pinora"},
        {"", QString("png"), "Pinora.png"},
        {"/etc/passwd", std::nullopt, "-etc-passwd"},
        {"  spaced  ", std::nullopt, "  spaced  "},
        {QString("bad") + QChar(0) + QString("name\u0007\n\u009Fend"), QString("txt"),
         "badnameend.txt"},
        {"a/../b", std::nullopt, "a-..-b"},
        // 199 bytes fit; the two-byte é would end at 201, so the cut falls before it.
        {longTitle, QString("txt"), QString(199, u'a') + ".txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardFileShare::fileNameFor(c.title, c.extension), c.name)
            << c.title.toStdString();
}

TEST(ShareFileName, ExtensionFromTypeThenMime)
{
    EXPECT_EQ(CardFileShare::extensionFor(QString(), "application/pdf"), "pdf");
    EXPECT_EQ(CardFileShare::extensionFor(TypeId::png, "application/octet-stream"), "png");
    EXPECT_EQ(CardFileShare::extensionFor(QString(), "image/png"), "png");
    EXPECT_FALSE(CardFileShare::extensionFor(QString(), "application/x-no-such-type").has_value());
}

TEST(ShareFile, WrittenPrivatelyUnderTheCardsDirectoryAndReplaced)
{
    const QString root = QDir(makeTempDir()).filePath("share-exports");
    const CardFileShare share(QUuid::createUuid(), "Report.pdf");
    auto first = share.write("one", root);
    ASSERT_TRUE(first);
    auto second = share.write("two", root);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(QFileInfo(*second).dir().dirName(),
              share.clipID.toString(QUuid::WithoutBraces).toUpper());
    QFile file(*second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "two");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*second).constData(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: owner only, with the execute
    // bit on the directory below because entering it needs that.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*second).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ShareFile, LinkPlantedInTheWayIsNotFollowed)
{
    const QString root = QDir(makeTempDir()).filePath("share-exports");
    const QString victim = QDir(makeTempDir()).filePath("victim");
    const CardFileShare share(QUuid::createUuid(), "x.txt");
    ASSERT_TRUE(QDir().mkpath(root));
    // The link sits where the card's own directory would go and leads to an existing directory, so
    // following it would work and leave x.txt there.
    ASSERT_TRUE(
        QFile::link(QFileInfo(victim).path(),
                    QDir(root).filePath(share.clipID.toString(QUuid::WithoutBraces).toUpper())));
    EXPECT_FALSE(share.write("bytes", root));
    EXPECT_FALSE(QFileInfo::exists(QDir(QFileInfo(victim).path()).filePath("x.txt")));
}

TEST(ColorSwatch, ContrastTable)
{
    using ColorSwatch::LabelColor;
    const QColor light = ColorSwatch::paper(false);
    const QColor dark = ColorSwatch::paper(true);
    struct Case {
        QColor color;
        QColor paper;
        LabelColor label;
    };
    const QList<Case> cases = {
        {Qt::white, light, LabelColor::black},
        {Qt::black, light, LabelColor::white},
        {QColor(117, 117, 117), light, LabelColor::white},
        {QColor(118, 118, 118), light, LabelColor::black},
        {QColor(0, 0, 0, 0), light, LabelColor::black},
        {QColor(255, 255, 255, 0), dark, LabelColor::white},
        {QColor(0x2A, 0xCC, 0xFF), dark, LabelColor::black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorSwatch::contrastColor(c.color, c.paper), c.label)
            << c.color.name().toStdString();
}

TEST(ColorSwatch, LabelIsTheLongUpperCaseCodeOrTheTextUnchanged)
{
    // Outer spaces go and each short digit doubles, while a code with eight digits keeps its last
    // pair.
    EXPECT_EQ(ColorSwatch::label(" #abc "), "#AABBCC");
    EXPECT_EQ(ColorSwatch::label("#11223380"), "#11223380");
    EXPECT_EQ(ColorSwatch::label("not a colour"), "not a colour");
}

} // namespace
