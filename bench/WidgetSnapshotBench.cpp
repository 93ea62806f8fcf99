// The widget snapshot is written on the main thread at every activation and after every save, so
// the whole of it (fetches, counts, encoding and the atomic write) must fit in one 16 ms frame on
// a large collection: 10,000 generated notes with 50,000 dated tasks, some done, some in trashed
// or archived notes. "within_frame" is 1 when the mean time stays under 16 ms.

#include "bench/QHBenchMain.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotes = 10'000;
constexpr int kTasksPerNote = 5;
constexpr quint64 kSeed = 20260301;
constexpr double kFrameMS = 16.0;

// A temporary home whose index holds the collection; made once per process.
const QTemporaryDir &collection()
{
    static const std::unique_ptr<QTemporaryDir> home = [] {
        auto made = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(made->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(made->filePath(QStringLiteral("share"))));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (int i = 0; i < kNotes; ++i) {
            const QHCorpus::Note generated = QHCorpus::generateNote(kSeed, i);
            QString body = generated.text;
            try {
                body = QHFileFrontMatter::parseDocument(generated.text).body;
            } catch (...) {
            }
            auto note = QHNote::create(generated.fileName.chopped(3), body);
            note->setModifiedDate(now.addSecs(-60 * i));
            note->setIsTrashed(i % 50 == 0);
            if (i % 40 == 1)
                note->setStatus(QStringLiteral("archived"));
            note->setActiveTaskCount(kTasksPerNote);
            context->insert(note);
            for (int t = 0; t < kTasksPerNote; ++t) {
                auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Task %1 of %2").arg(t).arg(i), t);
                // Due dates from a month ago to a month ahead; every third task is done.
                task->setDateDue(now.addSecs(3600LL * (((i * kTasksPerNote + t) * 37) % 1440 - 720)));
                task->setIsComplete((i + t) % 3 == 0);
                task->setNote(note);
                context->insert(task);
            }
        }
        context->save();
        return made;
    }();
    return *home;
}

void BM_WriteWidgetSnapshot(benchmark::State &state)
{
    collection();
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        clock.start();
        writeWidgetSnapshot();
        nanoseconds += clock.nsecsElapsed();
    }
    const double meanMS = double(nanoseconds) / 1e6 / double(state.iterations());
    state.counters["notes"] = kNotes;
    state.counters["tasks"] = kNotes * kTasksPerNote;
    state.counters["mean_ms"] = meanMS;
    state.counters["within_frame"] = meanMS < kFrameMS ? 1 : 0;
}
BENCHMARK(BM_WriteWidgetSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
