// What following a note's file costs.
//
// A change notice must not cost the main thread more for a large note than for a small one: the
// file is read and digested on a pooled thread, and only a real change comes back to the main
// thread. A 1 KB and a 1 MB note are touched (their bytes unchanged, as sync tools and our own
// saves leave them) and their notices handled, interleaved in one run; only the main thread's CPU
// time counts (the least of each size's notices, medians beside). "ratio" is 1 MB over 1 KB; "within_bound" is 1 when
// it is at most 1.2.
//
// The file pass of a rename over 10,000 notes (ten of them linking the renamed title) must cost at
// most twice reading each note file once; both run in the same run, the files in the page cache.

#include "QHBenchMain.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHRegularFile.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr quint64 kSeed = 20261218;
constexpr int kRenameNotes = 10'000;

struct Noticed : QHDocument {
    using QHDocument::presentedItemDidChange;
};

qint64 threadNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString folderNamed(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + u'/' + name;
    QDir().mkpath(folder);
    return folder;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray noteOfSize(qsizetype size)
{
    QHFileFrontMatter fm;
    fm.id = QUuid::createUuid();
    fm.created = QDateTime::currentDateTimeUtc();
    QString body;
    for (int i = 0; body.size() < size; ++i)
        body += QHCorpus::generateNote(kSeed, i).text;
    body.truncate(size);
    return fm.serialize(body, QHCollectionMode::quillhive).toUtf8();
}

std::unique_ptr<Noticed> openNote(const QString &path)
{
    auto document = std::make_unique<Noticed>();
    document->initWithContentsOfURL(path, QHDocumentTypes::markdown);
    return document;
}

// One notice of an untouched file, to its end; the main thread's share in nanoseconds: the notice
// itself and the turn of the event loop that took its answer (other wake-ups while the pooled
// thread reads are not the notice's).
qint64 noticeOnce(Noticed &document)
{
    qint64 start = threadNanoseconds();
    document.presentedItemDidChange();
    qint64 spent = threadNanoseconds() - start;
    while (document.isReverting) {
        start = threadNanoseconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!document.isReverting)
            spent += threadNanoseconds() - start;
    }
    return spent;
}

void BM_ChangeNoticeOnTheMainThread(benchmark::State &state)
{
    const QString folder = folderNamed(QStringLiteral("Notice"));
    const QString smallPath = folder + QStringLiteral("/Small.md");
    const QString largePath = folder + QStringLiteral("/Large.md");
    writeFile(smallPath, noteOfSize(1024));
    writeFile(largePath, noteOfSize(1024 * 1024));
    const auto small = openNote(smallPath);
    const auto large = openNote(largePath);
    std::vector<qint64> smallNS;
    std::vector<qint64> largeNS;
    for (auto _ : state) {
        smallNS.push_back(noticeOnce(*small));
        largeNS.push_back(noticeOnce(*large));
    }
    const auto median = [](std::vector<qint64> &values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return double(values[values.size() / 2]) / 1e3;
    };
    const auto least = [](const std::vector<qint64> &values) {
        return double(*std::min_element(values.begin(), values.end())) / 1e3;
    };
    // The least of each is the notice's own cost; the machine's other work only adds to it.
    const double smallUS = least(smallNS);
    const double largeUS = least(largeNS);
    state.counters["main_us_1KB"] = smallUS;
    state.counters["main_us_1MB"] = largeUS;
    state.counters["median_us_1KB"] = median(smallNS);
    state.counters["median_us_1MB"] = median(largeNS);
    state.counters["ratio"] = largeUS / std::max(smallUS, 1e-6);
    state.counters["within_bound"] = largeUS <= 1.2 * smallUS ? 1 : 0;
}

void BM_RenamePassOverTenThousandNotes(benchmark::State &state)
{
    const QString folder = folderNamed(QStringLiteral("Rename"));
    const QHCollectionRecord record = QHCollectionStore::shared().registerCollection(
        QStringLiteral("Bench"), std::nullopt, folder, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    QHCollectionStore::shared().setActive(record.id);
    QHModelContainer::shared().switchToCollection(record.id);
    for (int i = 0; i < kRenameNotes; ++i) {
        QString text = QHCorpus::generateNote(kSeed, i).text;
        if (i % 1000 == 0)
            text += QStringLiteral("\nSee [[Plan A]].\n");
        writeFile(folder + QStringLiteral("/Note %1.md").arg(i), text.toUtf8());
    }
    const QUuid renamed = QUuid::createUuid();

    qint64 passNS = 0;
    qint64 readNS = 0;
    bool forth = true;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        qsizetype bytes = 0;
        for (const QString &file : QHDocument::markdownFiles(folder))
            bytes += QHRegularFile::readAll(file).size();
        benchmark::DoNotOptimize(bytes);
        readNS += timer.nsecsElapsed();

        timer.start();
        QHDocument::propagateRename(forth ? QStringLiteral("Plan A") : QStringLiteral("Plan B"),
            forth ? QStringLiteral("Plan B") : QStringLiteral("Plan A"), renamed);
        QFuture<void> pass = QHDocument::renamePass();
        pass.waitForFinished();
        passNS += timer.nsecsElapsed();
        forth = !forth;
    }
    const double readMS = double(readNS) / 1e6 / double(state.iterations());
    const double passMS = double(passNS) / 1e6 / double(state.iterations());
    state.counters["read_ms"] = readMS;
    state.counters["pass_ms"] = passMS;
    state.counters["ratio"] = passMS / std::max(readMS, 1e-6);
    state.counters["within_bound"] = passMS <= 2.0 * readMS ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, [] {
        benchmark::RegisterBenchmark("BM_ChangeNoticeOnTheMainThread", BM_ChangeNoticeOnTheMainThread)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(101);
        benchmark::RegisterBenchmark("BM_RenamePassOverTenThousandNotes", BM_RenamePassOverTenThousandNotes)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(6);
    });
}
