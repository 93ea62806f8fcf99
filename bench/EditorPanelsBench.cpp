// The link helper over 100,000 generated notes in an index store.
// - BM_LinkHelperKeystroke: typing a title's first letters one by one, each as the editor hands
//   them to the panel, until each query's rows are listed: frameMs, the main thread's longest
//   turn over all keystrokes (goal: at most 16).
// - BM_LinkHelperRows: one query until its rows are listed, against the title index's own
//   query for the same text in the same run: ratio (goal: at most 1.5), and rowsMs.

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/QHMainThreadSlices.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "Quillhive/EditorPanels/QHBacklinkHelperWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

constexpr quint64 kSeed = 20261229;
constexpr int kNotes = 100'000;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Corpus {
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store;
    QString title;

    Corpus()
    {
        store = QHStoreOpener::open(folder.filePath(QStringLiteral("index.store"))).store;
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        QHModelContext context(store);
        for (int i = 0; i < kNotes; ++i) {
            const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
            auto note = QHNote::create(generated.fileName.chopped(3), generated.text);
            note->setModifiedDate(start.addSecs(i * 60));
            context.insert(note);
            if (i == kNotes / 3)
                title = note->title();
            if (i % 1000 == 999) {
                context.save();
                context.letGoOfSavedRows();
            }
        }
        context.save();
    }
};

Corpus &corpus()
{
    // Destroyed at exit, which removes its folder.
    static Corpus made;
    return made;
}

struct Panel {
    QWidget parent;
    QHBacklinkHelperWindow window;
    Panel()
    {
        window.setNoteSource(QHBacklinkHelperWindow::notesIn([] { return corpus().store; }));
        parent.resize(400, 300);
        parent.show();
        window.show(std::nullopt, std::nullopt, QRect(20, 20, 1, 16), &parent);
        waitForRows();
    }
    void waitForRows()
    {
        while (window.isQuerying()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
    }
    // The query handed over from the event loop, as the editor hands it over in a key's turn.
    double rowsFor(const QString &query)
    {
        QElapsedTimer timer;
        timer.start();
        QTimer::singleShot(0, &window, [this, query] {
            window.setSearchText(query);
            window.updateResults(query);
        });
        QCoreApplication::processEvents();
        waitForRows();
        return msSince(timer);
    }
};

void BM_LinkHelperKeystroke(benchmark::State &state)
{
    Panel panel;
    const QString typed = corpus().title.left(6);
    double worst = 0;
    for (auto _ : state) {
        const QHMainThreadSlices slices;
        QElapsedTimer timer;
        timer.start();
        for (qsizetype n = 1; n <= typed.size(); ++n)
            panel.rowsFor(typed.left(n));
        if (panel.window.results().isEmpty())
            state.SkipWithError("the typed title listed no row");
        worst = std::max(worst, slices.maxMs());
        state.SetIterationTime(msSince(timer) / 1e3);
    }
    state.counters["frameMs"] = worst;
}
BENCHMARK(BM_LinkHelperKeystroke)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LinkHelperRows(benchmark::State &state)
{
    Panel panel;
    const QString query = corpus().title.left(4);
    qhRunAgainstSmall(
        state, [&] { return panel.rowsFor(query); },
        [&] {
            QElapsedTimer timer;
            timer.start();
            QHModelContext context(corpus().store);
            benchmark::DoNotOptimize(QHTitleIndex::linkSuggestions(
                query, std::nullopt, QHBacklinkHelperWindow::maximumRows, false, context));
            return msSince(timer);
        });
    state.counters["rowsMs"] = state.counters["large_ms"];
}
BENCHMARK(BM_LinkHelperRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application<QApplication>());
}
