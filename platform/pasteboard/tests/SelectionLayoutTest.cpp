/*
 * Checks the pure mapping between X11 targets and pasteboard types, with no clipboard involved.
 * For reading, slotsForTargets() picks a target for each type and items() spreads a URI list over
 * several items. For writing, collapse() folds several items into the one set of formats a
 * selection can offer. The last test covers PasteboardItem's rules for accepting a provider.
 */
#include "SelectionLayout.h"

#include "TestSupport.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace pinora;
using SelectionLayout::Slot;

namespace {

// Keeps only the type names, so that a test can compare an item's order without spelling out
// targets and indexes.
QStringList typesOf(const SelectionLayout::ItemSlots& item)
{
    QStringList types;
    for (const Slot& slot : item)
        types.append(slot.type);
    return types;
}

TEST(SelectionLayout, EachTypeIsReadFromItsBestTargetInOfferOrder)
{
    const QStringList targets{"TARGETS",     "TIMESTAMP",  "text/html", "STRING",
                              "UTF8_STRING", "text/plain", "image/png", "SAVE_TARGETS"};
    // Eight targets give three slots: TARGETS, TIMESTAMP and SAVE_TARGETS carry no content, and
    // the three text targets merge into one slot read from UTF8_STRING. An index of -1 means the
    // slot is the whole target, not one entry of a URI list.
    const QList<Slot> offered = SelectionLayout::slotsForTargets(targets);
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0], (Slot{"public.html", "text/html", -1}));
    EXPECT_EQ(offered[1], (Slot{"public.utf8-plain-text", "UTF8_STRING", -1}));
    EXPECT_EQ(offered[2], (Slot{"public.png", "image/png", -1}));
}

TEST(SelectionLayout, UriListParsingSkipsCommentsAndBlankLines)
{
    // Both CRLF and a bare LF end a line, and percent escapes are kept as they are.
    EXPECT_EQ(
        SelectionLayout::parseUriList("# copied\r\nfile:///a%20b.png\r\n\r\nhttps://x.test/\n"),
        (QStringList{"file:///a%20b.png", "https://x.test/"}));
    EXPECT_TRUE(SelectionLayout::parseUriList("").isEmpty());
}

TEST(SelectionLayout, SeveralFilesReadAsOneItemPerFileTheFirstCarryingTheRest)
{
    const QList<Slot> offered =
        SelectionLayout::slotsForTargets({"text/uri-list", "UTF8_STRING", "x-special/nautilus"});
    const QStringList uris{"file:///a.png", "file:///b.txt", "https://c.test/"};
    const auto items = SelectionLayout::items(offered, uris);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(typesOf(items[0]).mid(0, 2),
              (QStringList{"public.file-url", "public.utf8-plain-text"}));
    // The first item holds its own URL plus the two other offered targets, text and the file
    // manager's private one, which makes three slots.
    EXPECT_EQ(items[0].size(), 3);
    // The last number is the position in the URI list, which tells a later read which line belongs
    // to this item.
    EXPECT_EQ(items[1], (SelectionLayout::ItemSlots{Slot{"public.file-url", "text/uri-list", 1}}));
    EXPECT_EQ(items[2], (SelectionLayout::ItemSlots{Slot{"public.url", "text/uri-list", 2}}));
}

TEST(SelectionLayout, AnEmptyUriListAddsNoItem)
{
    const auto offered = SelectionLayout::slotsForTargets({"text/uri-list"});
    // An offered list that turns out empty leaves no item when it was the only target; any other
    // target still forms one.
    EXPECT_TRUE(SelectionLayout::items(offered, {}).isEmpty());
    const auto withText = SelectionLayout::slotsForTargets({"text/uri-list", "UTF8_STRING"});
    const auto items = SelectionLayout::items(withText, {});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(typesOf(items[0]), QStringList{"public.utf8-plain-text"});
}

PasteboardItem item(std::initializer_list<std::pair<const char*, QByteArray>> entries)
{
    PasteboardItem result;
    for (const auto& [type, data] : entries)
        result.setData(QString::fromLatin1(type), data);
    return result;
}

// Calls each format's data() once. The offer order is recorded separately because QMap sorts by
// key.
QMap<QString, QByteArray> materialise(const QList<SelectionLayout::OfferedFormat>& offer,
                                      QStringList* order)
{
    QMap<QString, QByteArray> bytes;
    for (const auto& format : offer) {
        order->append(format.format);
        bytes.insert(format.format, format.data());
    }
    return bytes;
}

TEST(SelectionLayout, SeveralItemsCollapseWithoutLosingWhatWasCopied)
{
    // The items overlap on purpose: two texts, two images, two files and a web link compete for
    // the four formats expected below.
    const QList<PasteboardItem> items{
        item({{"public.png", "PNG1"}}),
        item({{"public.html", "<p>one</p>"}, {"public.utf8-plain-text", "one"}}),
        item({{"public.file-url", "file:///tmp/a.png"}}),
        item({{"public.utf8-plain-text", "two"}, {"public.plain-text", "ignored"}}),
        item({{"public.file-url", "file:///tmp/b.png"}, {"public.png", "PNG2"}}),
        item({{"public.url", "https://x.test/"}}),
    };
    QStringList order;
    const auto bytes = materialise(SelectionLayout::collapse(items), &order);
    // The first item with text or HTML leads; the other formats follow as first offered.
    EXPECT_EQ(order, (QStringList{"text/html", "text/plain", "image/png", "text/uri-list"}));
    EXPECT_EQ(bytes["text/html"], "<p>one</p>");
    // Texts of different items are joined with a newline, and the public.plain-text entry beside
    // "two" adds nothing.
    EXPECT_EQ(bytes["text/plain"], "one\ntwo");
    // Images cannot be joined, so the first one wins and PNG2 is not offered.
    EXPECT_EQ(bytes["image/png"], "PNG1");
    // Files and links share one list in item order, each line ending in CRLF.
    EXPECT_EQ(bytes["text/uri-list"],
              "file:///tmp/a.png\r\nfile:///tmp/b.png\r\nhttps://x.test/\r\n");
}

// Counts its calls, so a test can tell when bytes are produced and whether they are kept.
class CountingProvider final : public PasteboardDataProvider {
public:
    QByteArray provideData(const QString& type) override
    {
        ++calls;
        return type == QLatin1String("public.tiff") ? QByteArray("TIFF") : QByteArray();
    }
    void finished() override { ++finishes; }
    int calls = 0;
    int finishes = 0;
};

TEST(SelectionLayout, PromisedTypesAreProducedOnlyWhenAskedAndEachTime)
{
    auto provider = std::make_shared<CountingProvider>();
    PasteboardItem image = item({{"public.png", "PNG"}});
    // Accepted because public.tiff is new to the item, though public.png already has data.
    ASSERT_TRUE(image.setDataProvider(provider, {"public.tiff", "public.png"}));
    EXPECT_EQ(image.types(), (QStringList{"public.png", "public.tiff"}));

    const auto offer = SelectionLayout::collapse({image});
    EXPECT_EQ(provider->calls, 0);
    ASSERT_EQ(offer.size(), 2);
    EXPECT_EQ(offer[1].format, "image/tiff");
    EXPECT_EQ(offer[1].data(), "TIFF");
    EXPECT_EQ(offer[1].data(), "TIFF");
    // Two reads make two calls, so promised bytes are not cached between requests.
    EXPECT_EQ(provider->calls, 2);
    // The PNG bytes set directly win over the promise for the same type.
    EXPECT_EQ(offer[0].data(), "PNG");
    EXPECT_EQ(provider->calls, 2);
}

TEST(PasteboardItem, RefusesAProviderWithNothingToPromise)
{
    auto provider = std::make_shared<CountingProvider>();
    PasteboardItem text = item({{"public.utf8-plain-text", "a"}});
    // Each refusal has its own cause: the only promised type already has data, the provider is
    // null, or the list of types is empty.
    EXPECT_FALSE(text.setDataProvider(provider, {"public.utf8-plain-text"}));
    EXPECT_FALSE(text.setDataProvider(nullptr, {"public.tiff"}));
    EXPECT_FALSE(text.setDataProvider(provider, {}));
    EXPECT_TRUE(text.providers().isEmpty());
}

} // namespace
