#pragma once
// The entry of the benchmark programs: a Qt application on the offscreen platform whose
// settings, data and caches live in a temporary home of the run's own, so no run reads or
// writes the user's.

#include <functional>

class QTemporaryDir;

// Runs the benchmarks; registerBenchmarks adds those made at run time. Returns the exit status.
int qhRunBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks = {});

// The two halves, for programs that make an application of another kind (widgets): points HOME
// and the XDG folders into home and picks the offscreen platform unless one is set; then, with
// the application made, runs the benchmarks.
void qhPrepareBenchmarkEnvironment(const QTemporaryDir &home);
int qhRunBenchmarksInApplication(int argc, char **argv, const std::function<void()> &registerBenchmarks = {});
