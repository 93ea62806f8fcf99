#pragma once
// The entry of the benchmark programs: a Qt application on the offscreen platform whose
// settings, data and caches live in a temporary home of the run's own, so no run reads or
// writes the user's.

#include <functional>
#include <memory>

class QCoreApplication;

// Makes the program's application object; the default is a QGuiApplication (widgets need a
// QApplication, which their benchmarks make).
using QHBenchApplication = std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)>;

// Runs the benchmarks; registerBenchmarks adds those made at run time. Returns the exit status.
int qhRunBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks = {},
    const QHBenchApplication &makeApplication = {});
