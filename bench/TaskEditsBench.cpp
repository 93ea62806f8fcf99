// A status edit of a task in a note file of 1 MB, from the call to its completion, against reading
// the same file and writing its bytes back atomically in the same run (the "ratio" counter: edit
// time over read-and-write time, which should stay at or below 3).

#include "bench/QHBenchMain.h"
#include "bench/QHBenchRatio.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHUuidText.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A note of at least 1 MB with a tracked task in the middle of its body.
QString largeNote(const QUuid &task)
{
    QString body;
    for (quint64 seed = 20240503; body.toUtf8().size() < 1024 * 1024; ++seed)
        body += QHCorpus::noteOfLines(seed, 200) + u'\n';
    const qsizetype middle = body.indexOf(u'\n', body.size() / 2) + 1;
    const qsizetype taskLine = body.left(middle).count(u'\n');
    body.insert(middle, QStringLiteral("- [ ] The task that changes\n"));
    return QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\nqh-tasks: %2:%3\n---\n")
               .arg(QHUuidText::canonical(QUuid::createUuid()))
               .arg(taskLine)
               .arg(QHUuidText::canonical(task))
        + body;
}

void BM_SetStatusAgainstReadAndWrite(benchmark::State &state)
{
    QTemporaryDir folder;
    const QUuid task = QUuid::createUuid();
    const QString edited = folder.filePath(QStringLiteral("edited.md"));
    const QString copied = folder.filePath(QStringLiteral("copied.md"));
    const QByteArray bytes = largeNote(task).toUtf8();
    QHFileWrite::atomically(bytes, edited);
    QHFileWrite::atomically(bytes, copied);

    int status = 0;
    qhRunAgainstSmall(
        state,
        [&] {
            status = status == 0 ? 2 : 0;
            bool finished = false;
            const auto start = Clock::now();
            QHTaskFileSurgeon::setStatus(edited, task, -1, status, [&](bool written) {
                finished = true;
                if (!written)
                    state.SkipWithError("the status was not written");
            });
            while (!finished)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            return millisecondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            QString digest;
            const QString text = QHNoteFileService::readNoteText(copied, &digest);
            QHFileWrite::atomically(text.toUtf8(), copied);
            return millisecondsSince(start);
        });
    state.counters["note_bytes"] = double(bytes.size());
}
BENCHMARK(BM_SetStatusAgainstReadAndWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
