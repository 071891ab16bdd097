#include "GuiThreadGuard.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

ModelConfiguration onDisk()
{
    ModelConfiguration c;
    c.url = pinora::testing::makeTempDir(QStringLiteral("guard")) + QStringLiteral("/default.store");
    return c;
}

// Records what the guard reports instead of failing the test, and puts the test
// programs' own handler back afterwards.
class GuiThreadGuardTest : public ::testing::Test {
protected:
    GuiThreadGuardTest()
    {
        GuiThreadGuard::setHandler([this](const QString& what, const QString& stack) {
            reports.append(what);
            stacks.append(stack);
        });
    }
    ~GuiThreadGuardTest() override { pinora::testing::failTestsOnLargeGuiReads(); }

    // A store on disk holding one card with a body of `characters`; its id.
    QUuid storeCard(qsizetype characters)
    {
        auto container = ModelContainer::open(Schema{}, configuration);
        EXPECT_TRUE(container.ok());
        ModelContext writer(*container);
        auto card = std::make_shared<StoredCard>(StoredCard::NewRecord{});
        card->setContent(QString(characters, QLatin1Char('x')));
        writer.insert(card);
        EXPECT_TRUE(writer.save().ok());
        return card->id();
    }

    // Reads the body of `id` through a context of its own: all of it, or only the columns a
    // list shows.
    static qsizetype readBody(const ModelConfiguration& configuration, const QUuid& id,
                              bool withBody)
    {
        auto container = ModelContainer::open(Schema{}, configuration);
        if (!container)
            return -1;
        ModelContext reader(*container);
        FetchDescriptor<StoredCard> descriptor;
        descriptor.predicate = CardKey::id == id;
        if (withBody)
            descriptor.fetchOnly(CardKey::id, CardKey::content);
        else
            descriptor.fetchOnly(CardKey::id, CardKey::title);
        auto fetched = reader.fetch(descriptor);
        if (!fetched || fetched->isEmpty())
            return -1;
        return withBody ? fetched->first()->content().size() : 0;
    }

    ModelConfiguration configuration = onDisk();
    QStringList reports;
    QStringList stacks;
};

TEST_F(GuiThreadGuardTest, ALargeBodyReadOnTheGuiThreadIsReportedWithItsCaller)
{
    const QUuid large = storeCard(GuiThreadGuard::largeBodyBytes + 1);
    const QUuid small = storeCard(GuiThreadGuard::largeBodyBytes);

    EXPECT_EQ(readBody(configuration, small, true), GuiThreadGuard::largeBodyBytes);
    EXPECT_EQ(readBody(configuration, large, false), 0) << "a fetch without the body";
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));

    EXPECT_EQ(readBody(configuration, large, true), GuiThreadGuard::largeBodyBytes + 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("content of "))) << qPrintable(reports[0]);
    EXPECT_FALSE(stacks[0].isEmpty());
}

TEST_F(GuiThreadGuardTest, OtherThreadsAndAllowedReadsAreLeftAlone)
{
    const QUuid large = storeCard(GuiThreadGuard::largeBodyBytes + 1);
    qsizetype read = 0;
    std::unique_ptr<QThread> worker(QThread::create(
        [this, large, &read] { read = readBody(configuration, large, true); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(read, GuiThreadGuard::largeBodyBytes + 1);
    {
        GuiThreadGuard::AllowLargeReads allowed;
        EXPECT_EQ(readBody(configuration, large, true), GuiThreadGuard::largeBodyBytes + 1);
    }
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));
}

} // namespace
