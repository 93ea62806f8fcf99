/*
 * Runs the benchmarks in a fixed order: the environment is redirected first, then the application
 * is made, then the library takes its flags, runs what is registered and shuts down.
 */
#include "QHBenchMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

void qhPrepareBenchmarkEnvironment(const QTemporaryDir &home)
{
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("share"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int qhRunBenchmarksInApplication(int argc, char **argv, const std::function<void()> &registerBenchmarks)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is an error and ends the program
    // with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (registerBenchmarks)
        registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int qhRunBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks)
{
    // Declared before app, so the folder outlives the application using it.
    QTemporaryDir home;
    qhPrepareBenchmarkEnvironment(home);
    QGuiApplication app(argc, argv);
    return qhRunBenchmarksInApplication(argc, argv, registerBenchmarks);
}
