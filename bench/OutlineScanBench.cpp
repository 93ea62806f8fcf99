// Cost of scanning a folder of outlines for their tasks: 1,000 generated outlines of 100 rows
// scanned row by row, against one pass of the XML reader over the same files' bytes, reading the
// files included in both. And the file list's per-row question to the outline index, which must
// read no file (the read calls of the process are counted) and answer in microseconds.

#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "bench/QHBenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

constexpr int kOutlines = 1000;
// Must stay a multiple of ten: a section opens at rows 0, 10, 20 and closes at rows 9, 19, 29, so
// any other count would leave the last list unclosed.
constexpr int kRows = 100;
// 5 MiB, given to both the folder scan and the index; the generated outlines are a few kilobytes
// each, far below it.
constexpr qint64 kLimit = 5'242'880;

QByteArray generatedOutline(int n)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                     "<head><meta charset=\"utf-8\"/></head>\n<body>\n<ul id=\"root"
        + QByteArray::number(n) + "\">\n";
    for (int r = 0; r < kRows; ++r) {
        // The "x" keeps ids distinct across files: without it, outline 1 row 11 and outline 11 row
        // 1 would both be "r111".
        const QByteArray id = "r" + QByteArray::number(n) + "x" + QByteArray::number(r);
        if (r % 10 == 0) {
            out += "<li id=\"" + id + "\" data-type=\"heading\"><p>Section " + QByteArray::number(r / 10) + "</p>\n<ul>\n";
            continue;
        }
        // Row 33 becomes a task due 2026-07-13: month 1 + 33 % 9, day "1" followed by 33 % 10.
        // Multiples of 30 are already headings, which leaves 30 tasks per outline.
        if (r % 3 == 0)
            out += "<li id=\"" + id + "\" data-type=\"task\" data-due=\"2026-0" + QByteArray::number(1 + r % 9)
                + "-1" + QByteArray::number(r % 10) + "\"><p>Task <strong>number</strong> " + QByteArray::number(r)
                + "</p></li>\n";
        else
            out += "<li id=\"" + id + "\"><p>Plain row with a few words " + QByteArray::number(r) + "</p></li>\n";
        if (r % 10 == 9)
            out += "</ul></li>\n";
    }
    out += "</ul>\n</body>\n</html>\n";
    return out;
}

const QString &folder()
{
    // Declared before the path because the initializer below writes into it. Being static, the
    // folder outlives every benchmark and is removed at exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        for (int n = 0; n < kOutlines; ++n) {
            QFile file(dir.filePath(QStringLiteral("part%1/outline-%2.bike").arg(n / 100).arg(n)));
            // QFile creates no parent folders, so the part folder has to exist before the open.
            QDir().mkpath(QFileInfo(file).path());
            if (file.open(QIODevice::WriteOnly))
                file.write(generatedOutline(n));
        }
        return dir.path();
    }();
    return path;
}

double xmlPassMS(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype tokens = 0;
    for (int n = 0; n < kOutlines; ++n) {
        QFile file(root + QStringLiteral("/part%1/outline-%2.bike").arg(n / 100).arg(n));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader reader(file.readAll());
        reader.setNamespaceProcessing(false);
        // A parse error also ends the loop, since atEnd() then returns true.
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    benchmark::DoNotOptimize(tokens);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ScanFolder(benchmark::State &state)
{
    // Fetched before the loop so that writing the files on first use is not timed.
    const QString &root = folder();
    double scanMS = 0;
    double xmlMS = 0;
    qsizetype entries = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(root, kLimit);
        scanMS += double(timer.nsecsElapsed()) / 1e6;
        entries = scan.entries.size();
        xmlMS += xmlPassMS(root);
    }
    // Both sums cover the same iterations, so their number cancels out.
    state.counters["scan_to_xml"] = scanMS / xmlMS;
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read calls this process has made so far.
qint64 readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // Yields the number after "syscr:", or -1 if the file can't be opened or has no such line.
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

void BM_CountForOneRow(benchmark::State &state)
{
    // Static, so it is kept when the library calls this function again to settle the iteration
    // count.
    static QHBikeOutlineIndex index;
    index.setMaxFileSize(kLimit);
    index.refresh({ folder() });
    // The scan must finish before the first counter reading, or its own file reads would be
    // counted below.
    while (index.isScanning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString file = folder() + QStringLiteral("/part3/outline-345.bike");
    // What reading the counter itself costs, measured as two readings in a row.
    const qint64 first = readCalls();
    const qint64 overhead = readCalls() - first;
    const qint64 before = readCalls();
    qint64 calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.count(file));
        ++calls;
    }
    // If one reading costs 2 calls and the count starts at 1000, lookups that read nothing end at
    // 1002, giving 0. The result is the total for all lookups, not per call.
    const qint64 reads = readCalls() - before - overhead;
    state.counters["file_reads"] = double(reads);
    state.counters["calls"] = double(calls);
}
BENCHMARK(BM_CountForOneRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
