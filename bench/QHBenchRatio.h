#pragma once
// A large case timed against a small one, interleaved so both see the same machine.

#include <benchmark/benchmark.h>

#include <functional>

// Each iteration runs large then small, each answering its time in milliseconds; the large run's
// time is the iteration's. Reports the ratio of the totals and the large run's average.
inline void qhRunAgainstSmall(
    benchmark::State &state, const std::function<double()> &large, const std::function<double()> &small)
{
    double largeMS = 0;
    double smallMS = 0;
    for (auto _ : state) {
        const double l = large();
        largeMS += l;
        smallMS += small();
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["ratio"] = smallMS > 0 ? largeMS / smallMS : 0;
    state.counters["large_ms"] = largeMS / double(state.iterations());
}
