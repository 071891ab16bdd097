/*
 * Checks MemoryPasteboard's change count, provider lifetime and read limits without a window
 * system. Contents arrive either through clearContents() and writeItems(), as the program's own,
 * or through setExternalItems(), as if another program had copied them.
 */
#include "MemoryPasteboard.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include "AwaitTask.h"

using namespace pinora;

namespace {

class Provider final : public PasteboardDataProvider {
public:
    // Returns the same bytes for any type, so seeing them proves that a read reached the provider.
    QByteArray provideData(const QString&) override { return "promised"; }
    void finished() override { ++finishes; }
    int finishes = 0;
};

TEST(MemoryPasteboard, ClearBumpsTheCountAndFinishesProvidersOfReplacedContent)
{
    MemoryPasteboard board;
    auto provider = std::make_shared<Provider>();
    PasteboardItem item;
    item.setData("public.utf8-plain-text", "x");
    item.setDataProvider(provider, {"public.tiff"});

    const qint64 afterClear = board.clearContents();
    EXPECT_EQ(afterClear, 1);
    ASSERT_TRUE(board.writeItems({item}));
    EXPECT_EQ(board.changeCount(), afterClear); // writing after a clear is one change
    EXPECT_EQ(pinora::testing::await(board.data(0, "public.tiff", 100)).value(), "promised");
    EXPECT_EQ(provider->finishes, 0);

    // Outside content counts as a change of its own, from 1 to 2, and ends the provider's service
    // exactly once.
    board.setExternalItems({});
    EXPECT_EQ(board.changeCount(), 2);
    EXPECT_EQ(provider->finishes, 1);
}

TEST(MemoryPasteboard, ReadsAreBoundedAndMissingTypesAreNoData)
{
    MemoryPasteboard board;
    PasteboardItem item;
    item.setData("public.png", QByteArray(11, 'x'));
    board.setExternalItems({item});

    const auto types = pinora::testing::await(board.itemTypes());
    ASSERT_TRUE(types.ok());
    EXPECT_EQ(types.value(), QList<QStringList>{{"public.png"}});
    // The limit is inclusive: 11 bytes fail with a limit of 10 and pass with 11.
    EXPECT_EQ(pinora::testing::await(board.data(0, "public.png", 10)).error().code,
              PasteboardError::tooLarge);
    EXPECT_TRUE(pinora::testing::await(board.data(0, "public.png", 11)).ok());
    EXPECT_EQ(pinora::testing::await(board.data(0, "public.tiff", 100)).error().code,
              PasteboardError::noData);
    // An item index past the end is reported like a missing type.
    EXPECT_EQ(pinora::testing::await(board.data(3, "public.png", 100)).error().code,
              PasteboardError::noData);
}

} // namespace
