// The attachment browser over 5,000 files and 100,000 notes: the rows listed against listing the
// folder alone in the same run ("ratio": browser time over listing time, goal at most 2), and the
// longest turn of the main thread while the references of the notes and boards arrive ("frameMs",
// goal at most 16).

#include "bench/QHBenchMain.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"
#include "Quillhive/Documents/QHAttachmentManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Builds one collection on disk with a matching index, then measures the attachment browser over
// it in two ways. Both benchmarks call collection() before their loops, so the first to run pays
// for the setup outside the timed spans. One compares two stopwatch spans inside each iteration;
// the other watches the gaps between event loop turns while references are scanned. Results leave
// as counters, with within_bound as 1 or 0. main registers both by hand and hands the runner a
// factory for a QApplication.
constexpr int kFiles = 5000;
// Each file is named by twenty notes, 100,000 / 5,000: file 7.pdf by notes 7, 5007 and so on up to
// 95007.
constexpr int kNotes = 100000;

// The collection of the run, made once.
const QTemporaryDir &collection()
{
    // Declared before the flag below, so the folder exists when the filling lambda runs. Both
    // statics are initialised once, on the first call.
    static QTemporaryDir folder;
    static const bool made = [] {
        const QString attachments = folder.filePath(QStringLiteral(".attachments"));
        QDir().mkpath(attachments);
        for (int i = 0; i < kFiles; ++i) {
            QFile file(attachments + QStringLiteral("/file %1.pdf").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write("%PDF-1.4\n");
        }
        const QHCollectionRecord record = QHCollectionStore::shared().registerCollection(QStringLiteral("Bench"),
            std::nullopt, folder.path(), false, QHCollectionMode::quillhive, std::nullopt, false, false);
        QHCollectionStore::shared().setActive(record.id);
        // The context is asked for only after the switch, so the notes are inserted with this
        // collection as the current one.
        QHModelContainer::shared().switchToCollection(record.id);
        auto context = QHModelContainer::shared().newContext();
        for (int i = 0; i < kNotes; ++i) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(i));
            note->setId(QUuid::createUuid());
            // No .md file is written here; the path is only a value in the index.
            note->setFileURL(folder.filePath(QStringLiteral("Note %1.md").arg(i)));
            note->setImageAttachments({ QStringLiteral("file %1.pdf").arg(i % kFiles) });
            context->insert(note);
        }
        context->save();
        return true;
    }();
    (void)made;
    return folder;
}

void BM_RowsListedAgainstTheFolderListing(benchmark::State &state)
{
    collection();
    qint64 listingNS = 0;
    qint64 browserNS = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(QHAttachmentManager::shared().listAttachments().size());
        listingNS += timer.nsecsElapsed();
        timer.start();
        auto browser = std::make_unique<QHAttachmentBrowserViewController>();
        benchmark::DoNotOptimize(browser->filteredAttachments().size());
        // Read before the loop below, so the scan of the references stays out of the browser's
        // time.
        browserNS += timer.nsecsElapsed();
        // The references are not waited for: the next browser starts a reload of its own.
        while (browser->isScanningReferences())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double listingMS = double(listingNS) / 1e6 / double(state.iterations());
    const double browserMS = double(browserNS) / 1e6 / double(state.iterations());
    state.counters["listing_ms"] = listingMS;
    state.counters["browser_ms"] = browserMS;
    // The floor of 1e-6 ms keeps the division from meeting a zero listing time.
    state.counters["ratio"] = browserMS / std::max(listingMS, 1e-6);
    state.counters["within_bound"] = browserMS <= 2.0 * listingMS ? 1 : 0;
}

// Keeps the single worst turn over all iterations, not a mean: one turn of 17 ms among many short
// ones sets within_bound to 0.
void BM_MainThreadTurnsWhileTheCountsArrive(benchmark::State &state)
{
    collection();
    double worstMS = 0;
    for (auto _ : state) {
        auto browser = std::make_unique<QHAttachmentBrowserViewController>();
        // Started after the browser is constructed, so the constructor's own time is not part of
        // frameMs.
        QElapsedTimer turn;
        turn.start();
        QTimer tick;
        // A zero interval fires once per pass of the event loop, so the time between two timeouts
        // is the length of a turn. A handler that blocks for 30 ms shows up as a gap of at least
        // 30.
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstMS = std::max(worstMS, double(turn.nsecsElapsed()) / 1e6);
            turn.restart();
        });
        tick.start();
        while (browser->isScanningReferences())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The turn that applied the scan.
        QCoreApplication::processEvents();
        // Takes in the time since the last tick, which would be lost if no further timeout came.
        worstMS = std::max(worstMS, double(turn.nsecsElapsed()) / 1e6);
    }
    state.counters["frameMs"] = worstMS;
    state.counters["within_bound"] = worstMS <= 16 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(
        argc, argv,
        [] {
            benchmark::RegisterBenchmark("BM_RowsListedAgainstTheFolderListing", BM_RowsListedAgainstTheFolderListing)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
            benchmark::RegisterBenchmark("BM_MainThreadTurnsWhileTheCountsArrive", BM_MainThreadTurnsWhileTheCountsArrive)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        },
        [](int &argc, char **argv) -> std::unique_ptr<QCoreApplication> {
            return std::make_unique<QApplication>(argc, argv);
        });
}
