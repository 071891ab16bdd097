// Merging copied HTML whose fragments carry many style elements: 1 MB with 40,000
// blocks, as some editors write one block per paragraph. The time grows with the text,
// not with the square of the number of blocks.

#include "HTMLMerge.h"

#include <benchmark/benchmark.h>

namespace {

QString manyStyleBlocks(int blocks)
{
    QString html = QStringLiteral("<body>");
    for (int i = 0; i < blocks; ++i)
        html += QStringLiteral("<style>.k%1{}</style><p class=k%1>%1</p>").arg(i);
    return html + QStringLiteral("</body>");
}

void extractStyleBlocks(benchmark::State& state)
{
    const QString html = manyStyleBlocks(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pinora::MergedHTML::extractStyleBlocks(html));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(extractStyleBlocks)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void merge(benchmark::State& state)
{
    const QStringList fragments{manyStyleBlocks(int(state.range(0)))};
    for (auto _ : state)
        benchmark::DoNotOptimize(pinora::MergedHTML::merge(fragments));
}
BENCHMARK(merge)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
