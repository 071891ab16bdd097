// A reload of a large widget over a library of realistic size: 100,000 cards in 50 folders,
// one card in four an image with its thumbnail file. A reload is what the widget does off
// the GUI thread each time it is told to: read the folder list and the ten cards it shows,
// then decode the thumbnails of the image cards among them, scaled to their cells.
//
// The library is built once, in a data directory of its own under the temp directory, and
// reused while its layout version matches; delete the directory to rebuild it.

#include "AppGroup.h"
#include "BenchLibrary.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "QuickCopyEntry.h"
#include "SortKeys.h"
#include "TestImages.h"
#include "WidgetFamily.h"
#include "WidgetThumbnailProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pinora;

namespace {

constexpr int libraryVersion = 2;
constexpr int cardCount = 100'000;
constexpr int folderCount = 50;

// The folder the widget shows: the first one, with 2,000 cards.
const QUuid shownFolder(QStringLiteral("{5B1D7A40-0000-4000-8000-000000000000}"));

QString dataHome()
{
    return QDir::tempPath() + QStringLiteral("/pinora-bench-widget-v%1").arg(libraryVersion);
}

void buildLibrary()
{
    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    if (QFileInfo::exists(configuration.url))
        return;
    std::fprintf(stderr, "building the widget benchmark library in %s …\n", qPrintable(dataHome()));
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        bench::fail("open", container.error());
    ModelContext context(*container);
    std::vector<std::shared_ptr<Folder>> folders;
    for (int f = 0; f < folderCount; ++f) {
        auto folder = Folder::make(QStringLiteral("Folder %1").arg(f), f);
        if (f == 0)
            folder->setId(shownFolder);
        context.insert(folder);
        folders.push_back(folder);
    }
    std::vector<int> placed(folderCount, 0);
    const ImageStore& images = ImageStore::shared();
    const QByteArray thumbnail = pinora::testing::encodedPng(256, 192, Qt::darkCyan);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < cardCount; ++i) {
        const int f = i % folderCount;
        // Every fourth card of each folder.
        const bool image = (i / folderCount) % 4 == 1;
        auto card = ClipCard::make(image ? QString() : QStringLiteral("Card %1").arg(i),
                                   image ? QString() : QStringLiteral("Text of card %1").arg(i),
                                   image ? ClipType::image : ClipType::text, folders[f]);
        card->setCreatedAt(start.addSecs(i * 300));
        card->setUpdatedAt(card->createdAt());
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(placed[f]++) * SortKeys::step));
        card->setNeedsSync(false);
        if (image)
            images.store(thumbnail, card->id(), BlobKind::thumbnail);
        context.insert(card);
        bench::saveInBatches(context, i, cardCount);
    }
}

void BM_WidgetReloadOfALargeWidget(benchmark::State& state)
{
    buildLibrary();
    const auto load = QuickCopyEntry::libraryLoader(WidgetLayout::cardLimit);
    const QSize cell(50, 61);
    int shown = 0;
    int thumbnails = 0;
    for (auto _ : state) {
        const QuickCopyEntry entry = QuickCopyEntry::reading(std::nullopt, shownFolder, load);
        if (entry.readFailed) {
            state.SkipWithError("the library could not be read");
            return;
        }
        shown = int(entry.cards.size());
        thumbnails = 0;
        for (const ExtensionClip& card : entry.cards) {
            if (card.type != ClipType::image)
                continue;
            const QImage image = WidgetThumbnailProvider::load(ImageStore::shared(), card.id, cell);
            thumbnails += image.isNull() ? 0 : 1;
            benchmark::DoNotOptimize(image);
        }
    }
    state.counters["cards"] = shown;
    state.counters["thumbnails"] = thumbnails;
}
BENCHMARK(BM_WidgetReloadOfALargeWidget)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The app group lives under XDG_DATA_HOME: point it at the benchmark's own library.
    QDir().mkpath(dataHome());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
