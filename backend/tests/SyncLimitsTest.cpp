/*
 * Checks the size limits applied to data before it is sent: where content of a given size goes,
 * and how titles, names and type identifiers are shortened. Text limits count UTF-8 bytes, while
 * cuts fall between characters, so a result can be shorter than its limit.
 */
#include "SyncLimits.h"
#include "TestSupport.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

using namespace pinora;
using SyncLimits::Placement;

TEST(SyncLimits, PlacementBoundaries)
{
    // Both limits are inclusive: 65,536 bytes still go inline and 26,214,400 still go to a blob. A
    // negative size counts as inline.
    const std::pair<qint64, Placement> cases[] = {
        {-1, Placement::inlined},  {0, Placement::inlined},       {65'536, Placement::inlined},
        {65'537, Placement::blob}, {26'214'400, Placement::blob}, {26'214'401, Placement::tooLarge},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(SyncLimits::placement(bytes), expected) << bytes;
}

TEST(SyncLimits, WireTitleCutsAndTrims)
{
    // One visible character: "e" takes 1 byte and each of the 300 combining accents 2, which makes
    // 601.
    const QString e300 = QStringLiteral("e") + QString(300, QChar(0x0301));
    struct Case {
        QString text;
        std::optional<QString> expected;
    };
    // Text within 512 bytes passes unchanged, even if empty or only spaces. Trimming happens only
    // after a cut, and nullopt means that the cut left nothing.
    const Case cases[] = {
        {QString(512, 'a'), QString(512, 'a')},
        {QString(513, 'a'), QString(512, 'a')},
        {QString(600, ' '), std::nullopt},
        {QString(), QString()},
        {QStringLiteral("   "), QStringLiteral("   ")},
        // The cut lands after 510 letters and two spaces, which are trimmed.
        {QString(510, 'a') + QStringLiteral("  b") + QString(10, 'c'), QString(510, 'a')},
        // One character of 601 bytes: nothing fits.
        {e300, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncLimits::wireTitle(c.text), c.expected) << c.text.left(20).toStdString();
}

TEST(SyncLimits, WireNameIsNeverEmpty)
{
    const QString e300 = QStringLiteral("e") + QString(300, QChar(0x0301));
    const QString e255 = QStringLiteral("e") + QString(255, QChar(0x0301));
    struct Case {
        QString name;
        QString expected;
    };
    // A name has to exist, so "Folder" stands in where nothing is left. If not even the first
    // character fits, it is cut inside: "e" and 255 accents make 511 bytes, and one more accent
    // would make 513.
    const Case cases[] = {
        {QString(), QStringLiteral("Folder")},
        {QString(600, ' '), QStringLiteral("Folder")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QStringLiteral("  Work  "), QStringLiteral("  Work  ")},
        {QString(300, 'x') + QString(300, ' '), QString(300, 'x')},
        {e300, e255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncLimits::wireName(c.name), c.expected) << c.name.left(20).toStdString();
    EXPECT_EQ(utf8Length(e255), 511);
}

TEST(SyncLimits, ClipTitleAndUTICutOnCharacterBoundaries)
{
    // The "é" takes bytes 1024 and 1025, so it crosses the 1024-byte limit and is dropped whole,
    // leaving 1023.
    const QString title = QString(1023, 'a') + QChar(0x00E9) + QStringLiteral("tail");
    EXPECT_EQ(SyncLimits::wireClipTitle(title), QString(1023, 'a'));
    EXPECT_EQ(SyncLimits::wireClipTitle(QStringLiteral("title   ")), QStringLiteral("title   "));
    EXPECT_EQ(SyncLimits::wireUTI(QString(130, 'u')), QString(128, 'u'));
    EXPECT_EQ(SyncLimits::wireUTI(QStringLiteral("public.png")), QStringLiteral("public.png"));
}
