/*
 * Benchmarks the area code resolver in three ways: building it with its tables, resolving a sample
 * of real addresses one after another, and timing each address alone to get its median, 90th
 * percentile and slowest time. The sample is read once from the data folder and shared by all
 * runs.
 */
#include "MunicipalityAddresses.h"
#include "core/area/AreaCode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Real addresses: every municipality, and its observation points' towns.
const QStringList& SampleAddresses()
{
    // Built on first use, so the data folder is read once and never inside a per-address timing.
    static const QStringList addresses = [] {
        QStringList list;
        for (const TMunicipalityAddress& address : MunicipalityAddresses(QStringLiteral(SONDRAVA_DATA_DIR)))
            list.append(address.Address);
        return list;
    }();
    return addresses;
}

void LoadTables(benchmark::State& state)
{
    // A fresh resolver on each iteration makes the time that of loading its tables; reading
    // CityList keeps the construction from being optimised away.
    for (auto _ : state) {
        const TAreaCode resolver;
        benchmark::DoNotOptimize(resolver.CityList().size());
    }
}
BENCHMARK(LoadTables)->Unit(benchmark::kMicrosecond);

// The mean over the sample, one address after the other.
void ResolveSample(benchmark::State& state)
{
    TAreaCode resolver;
    const QStringList& addresses = SampleAddresses();
    qsizetype next = 0;
    for (auto _ : state) {
        resolver.setAddress(addresses[next]);
        benchmark::DoNotOptimize(resolver.AreaCode().constData());
        // Goes back to the first address after the last, so any iteration count cycles through the
        // sample.
        if (++next == addresses.size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ResolveSample);

// The spread over the sample: each address timed on its own; the counters are per address.
void ResolveEachAddress(benchmark::State& state)
{
    constexpr int Calls = 200;
    TAreaCode resolver;
    std::vector<double> nanoseconds;
    for (auto _ : state) {
        nanoseconds.clear();
        for (const QString& address : SampleAddresses()) {
            const auto start = std::chrono::steady_clock::now();
            // 200 calls per address average out the clock's resolution: a 50 ns resolve gives 10
            // µs to measure, divided back to 50.
            for (int call = 0; call < Calls; ++call) {
                resolver.setAddress(address);
                benchmark::DoNotOptimize(resolver.AreaCode().constData());
            }
            const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
            nanoseconds.push_back(spent.count() / Calls);
        }
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    // Picks index share·(n−1) rounded down: with 101 addresses, 0.9 gives index 90.
    const auto at = [&](double share) { return nanoseconds[size_t(share * double(nanoseconds.size() - 1))]; };
    state.counters["addresses"] = double(nanoseconds.size());
    state.counters["median_ns"] = at(0.5);
    state.counters["p90_ns"] = at(0.9);
    state.counters["max_ns"] = nanoseconds.back();
}
BENCHMARK(ResolveEachAddress)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
