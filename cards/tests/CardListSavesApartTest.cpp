#include "CardListModel.h"

#include "AwaitTask.h"
#include "BatchSave.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ImageCardAssets.h"
#include "ModelContext.h"
#include "SortKeys.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <QAbstractItemModelTester>
#include <QSet>

#include <gtest/gtest.h>

// Ids in failure messages as their text.
void PrintTo(const QUuid& id, std::ostream* out)
{
    *out << id.toString(QUuid::WithoutBraces).toStdString();
}

using namespace pinora;
using namespace pinora::ClipboardCapture;

namespace {

// A library on disk, as the program keeps it: the capture saves on a connection of its own
// there, apart from the window's context the lists read through.
struct Library {
    pinora::testing::FreshContainer home;
    ModelConfiguration configuration = ClipStore::configuration(QStringLiteral("group.test"));
    std::unique_ptr<ModelContext> context =
        std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
    std::shared_ptr<Folder> inbox = Folder::make(QStringLiteral("Inbox"), 0);
    std::shared_ptr<Folder> other = Folder::make(QStringLiteral("Other"), 1);
    LocalImageCardAssets assets{ImageStore(pinora::testing::makeTempDir())};

    Library()
    {
        context->insert(inbox);
        context->insert(other);
        // Older cards of every kind, some used, so that each list has rows to place among.
        for (int i = 0; i < 6; ++i) {
            auto card = ClipCard::make(QStringLiteral("older %1").arg(i), QStringLiteral("body"),
                                       i % 2 ? ClipType::image : ClipType::text,
                                       i % 3 ? inbox : other);
            card->setSortKey(SortKeys::pad(SortKeys::base + (i + 1) * 1000));
            card->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-100 + i));
            if (i == 2)
                card->setLastUsedAt(QDateTime::currentDateTimeUtc().addSecs(-10));
            context->insert(card);
        }
        EXPECT_TRUE(bool(context->save()));
    }

    // The scope's cards in its order, as the store holds them now.
    QList<QUuid> stored(const CardScope& scope) const
    {
        ModelContext reader(*ClipStore::makeContainer(configuration));
        auto queries = CardScope::queries(scope);
        auto primary = reader.fetch(queries.primary);
        auto recentlyUsed = reader.fetch(queries.recentlyUsed);
        EXPECT_TRUE(primary && recentlyUsed);
        auto cards = scope.kind() == CardScope::Kind::smart
                         ? CardScope::smartOrdered(scope.smartFolder(), *primary, *recentlyUsed)
                         : *primary;
        QList<QUuid> ids;
        for (const auto& card : cards)
            ids << card->id();
        return ids;
    }
};

QList<QUuid> ids(const CardListModel& model)
{
    QList<QUuid> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.idAt(i);
    return out;
}

Pending textItem(const QString& text)
{
    return Pending{ClipType::text, text, std::nullopt, QStringLiteral("text/plain"),
                   QStringLiteral("public.utf8-plain-text"), {}};
}

Pending imageItem()
{
    return Pending{ClipType::image, QString(), pinora::testing::smallPng(),
                   QStringLiteral("image/png"), QStringLiteral("public.png"), {}};
}

// Saves the item as the capture does and gives the model's rows as they are at the moment
// the save's end is seen here, before anything else runs on this thread.
QCoro::Task<std::optional<QList<QUuid>>> rowsWhenSaved(Pending item, std::shared_ptr<Folder> into,
                                                        Library& library, CardListModel& model)
{
    auto saving = saveItem(std::move(item), into, *library.context, library.assets,
                           ClipCreation::saveContext);
    const Outcome saved = co_await saving;
    if (!saved.capturedType())
        co_return std::nullopt;
    co_return ids(model);
}

} // namespace

// A capture is saved apart from the window, on a connection of its own. The lists showing
// its folder hold the new card in its place as soon as the save is over on the window's
// thread, before the capture goes on to say it captured, so a choice made at once finds it;
// a list of another folder stays as it was. The reading of the store that follows the save
// later neither takes the card away nor shows it twice.
TEST(CardListSavesApart, ACapturedCardIsInTheListsOfItsFolderWhenTheSaveIsOver)
{
    enum class Into { inbox, other };
    struct Case {
        const char* name;
        std::function<CardScope(const Library&)> scope;
        std::function<Pending()> item;
        Into into;
        bool shown;
    };
    const QList<Case> cases{
        {"the folder's grid", [](const Library& l) { return CardScope::folder(l.inbox->id()); },
         [] { return textItem(QStringLiteral("pasted")); }, Into::inbox, true},
        {"another folder's grid",
         [](const Library& l) { return CardScope::folder(l.other->id()); },
         [] { return textItem(QStringLiteral("pasted")); }, Into::inbox, false},
        {"recents", [](const Library&) { return CardScope::smart(SmartFolder::recents); },
         [] { return textItem(QStringLiteral("pasted")); }, Into::other, true},
        {"images", [](const Library&) { return CardScope::smart(SmartFolder::images); },
         imageItem, Into::inbox, true},
        {"images, for a text", [](const Library&) { return CardScope::smart(SmartFolder::images); },
         [] { return textItem(QStringLiteral("pasted")); }, Into::inbox, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library library;
        const CardScope scope = c.scope(library);
        CardListModel model(*library.context);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setScope(scope);
        const QList<QUuid> before = ids(model);
        ASSERT_FALSE(before.isEmpty());
        const auto into = c.into == Into::inbox ? library.inbox : library.other;

        // Two captures in a row: the second lands while the store is still being read
        // again for the first.
        for (int capture = 0; capture < 2; ++capture) {
            const std::optional<QList<QUuid>> rows =
                pinora::testing::await(rowsWhenSaved(c.item(), into, library, model));
            ASSERT_TRUE(rows.has_value());
            const QList<QUuid> stored = library.stored(scope);
            EXPECT_EQ(*rows, stored);
            EXPECT_EQ(rows->size(), before.size() + (c.shown ? capture + 1 : 0));
        }

        // A card saved elsewhere, which only the reading after a save brings in: once it is
        // here, every read begun before it has been applied.
        ModelContext elsewhere(*ClipStore::makeContainer(library.configuration));
        auto marker = ClipCard::make(QStringLiteral("marker"), QStringLiteral("marker"),
                                     scope.kind() == CardScope::Kind::smart &&
                                             scope.smartFolder() == SmartFolder::images
                                         ? ClipType::image
                                         : ClipType::text,
                                     c.shown || scope.kind() == CardScope::Kind::smart
                                         ? ClipQueries::liveFolder(elsewhere, into->id())
                                         : ClipQueries::liveFolder(elsewhere, library.other->id()));
        marker->setSortKey(SortKeys::pad(SortKeys::base));
        elsewhere.insert(marker);
        ASSERT_TRUE(bool(elsewhere.save()));
        EXPECT_TRUE(pinora::testing::waitUntil([&] { return ids(model).contains(marker->id()); }));
        const QList<QUuid> shown = ids(model);
        EXPECT_EQ(shown, library.stored(scope));
        EXPECT_EQ(QSet<QUuid>(shown.begin(), shown.end()).size(), shown.size());
    }
}
