#include "core/jshis/JshisCache.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Stores into a full J-SHIS cache: what one store costs, and how often a store has to walk
// the whole folder to make room. A clean-up that frees well below the bound leaves room for
// many stores, so the walks are rare; one that frees just enough walks on nearly every store.

namespace {

QString MeshCode(qint64 index)
{
    return QStringLiteral("%1").arg(index, 10, 10, QChar(u'0'));
}

QString EntryPath(const QString& directory, qint64 index)
{
    const TJshisModel model = DefaultGroundModel();
    return directory + u'/' + JshisApiName(model.Api) + u'/' + model.Path + u'/' + MeshCode(index)
        + QStringLiteral(".geojson");
}

// The cache holds state.range(0) entries of one block each at its bound; every store then
// adds one more. A clean-up removes the oldest entries, so it shows as the oldest entry
// still kept moving on; between clean-ups it stays.
void StoreIntoAFullCache(benchmark::State& state)
{
    const qint64 capacity = state.range(0);
    QTemporaryDir directory;
    TJshisCache cache(directory.path(), {std::chrono::hours(24), capacity * CacheBlockSize});
    const QByteArray answer(600, 'a');
    qint64 stored = 0;
    for (; stored < capacity; ++stored)
        cache.Store(DefaultGroundModel(), MeshCode(stored), answer);
    qint64 oldestKept = 0;
    qint64 cleanUps = 0;
    for (auto _ : state) {
        cache.Store(DefaultGroundModel(), MeshCode(stored++), answer);
        state.PauseTiming();
        const qint64 before = oldestKept;
        while (oldestKept < stored && !QFile::exists(EntryPath(directory.path(), oldestKept)))
            ++oldestKept;
        if (oldestKept != before)
            ++cleanUps;
        state.ResumeTiming();
    }
    state.counters["walks per 1000 stores"] = benchmark::Counter(1000.0 * double(cleanUps)
                                                                 / double(state.iterations()));
}
BENCHMARK(StoreIntoAFullCache)->Arg(400)->Arg(1600)->Iterations(800)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
