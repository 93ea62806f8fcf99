#pragma once
// The entry of the benchmark programs: a Qt application on the offscreen platform whose
// settings, data and caches live in a temporary home of the run's own, so no run reads or
// writes the user's.

#include <functional>

// Runs the benchmarks; registerBenchmarks adds those made at run time. Returns the exit status.
int qhRunBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks = {});
