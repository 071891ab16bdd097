/*
 * Listens to the shared ScreenReader's signal while announce is called: empty text emits nothing,
 * and each other text emits once, with the text and then the priority as arguments.
 */
#include "ScreenReader.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {
namespace {

TEST(ScreenReader, EmptyTextPostsNothingOtherTextExactlyOnceAtHighPriority)
{
    QSignalSpy spy(ScreenReader::instance(), &ScreenReader::announcementRequested);
    ScreenReader::announce(QString());
    EXPECT_EQ(spy.count(), 0);
    ScreenReader::announce(QStringLiteral("Copied"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Copied"));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 90);
    // A space is text.
    ScreenReader::announce(QStringLiteral(" "));
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
} // namespace pinora
