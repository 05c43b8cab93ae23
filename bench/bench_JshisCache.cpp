#include "core/jshis/JshisCache.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

// Stores into a full J-SHIS cache: what one store costs, and how often a store has to walk
// the whole folder to make room. A clean-up that frees well below the bound leaves room for
// many stores, so the walks are rare; one that frees just enough walks on nearly every store.

namespace {

QString MeshCode(qint64 index)
{
    return QStringLiteral("%1").arg(index, 10, 10, QChar(u'0'));
}

const QString Folder = QStringLiteral("jshis");

// The entries in the cache's folder, counted by a walk of its own.
qint64 EntryCount(const QString& base)
{
    qint64 count = 0;
    for (QDirIterator it(base + u'/' + Folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

// The cache holds state.range(0) entries of one block each at its bound; every store then
// adds one more. A clean-up shows as fewer entries after a store than before it.
void StoreIntoAFullCache(benchmark::State& state)
{
    const qint64 capacity = state.range(0);
    QTemporaryDir directory;
    TJshisCache cache(directory.path(), Folder, {std::chrono::hours(24), capacity * CacheBlockSize});
    if (!cache.Refusal().isEmpty()) {
        state.SkipWithError(qPrintable(cache.Refusal()));
        return;
    }
    const QByteArray answer(600, 'a');
    qint64 stored = 0;
    for (; stored < capacity; ++stored)
        cache.Store(DefaultGroundModel(), MeshCode(stored), answer);
    qint64 entries = EntryCount(directory.path());
    qint64 cleanUps = 0;
    for (auto _ : state) {
        cache.Store(DefaultGroundModel(), MeshCode(stored++), answer);
        state.PauseTiming();
        const qint64 before = std::exchange(entries, EntryCount(directory.path()));
        if (entries <= before)
            ++cleanUps;
        state.ResumeTiming();
    }
    state.counters["walks per 1000 stores"] = benchmark::Counter(1000.0 * double(cleanUps)
                                                                 / double(state.iterations()));
}
BENCHMARK(StoreIntoAFullCache)->Arg(400)->Arg(1600)->Iterations(800)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
