// The note document on large notes. Reading a 5 MB note into a document (bytes, UTF-8 check, digest,
// front matter and body) must cost at most twice reading and decoding its bytes alone; both are
// timed interleaved in the same run and BM_ReadNoteAgainstBytes reports the ratio. Autosaving a
// 1 MB note must keep the main thread within one 16 ms frame: BM_AutosaveMainThread times only
// what runs on the main thread (taking the fields when the save starts and taking the result when
// the write has finished) and reports "within_frame".

#include "bench/QHBenchMain.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHPlatform/QHRegularFile.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr quint64 kSeed = 20260412;
constexpr double kFrameMS = 16.0;

// A registered collection in a temporary home; made once per process.
const QString &collectionFolder()
{
    static const std::unique_ptr<QTemporaryDir> home = [] {
        auto made = std::make_unique<QTemporaryDir>();
        for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            qputenv(name, QFile::encodeName(made->filePath(QString::fromLatin1(name))));
        return made;
    }();
    static const QString folder = [] {
        const QString path = home->filePath(QStringLiteral("Notes"));
        QDir().mkpath(path);
        QHCollectionStore::shared().registerCollection(QStringLiteral("Bench"), std::nullopt, path, false,
            QHCollectionMode::quillhive, std::nullopt, false, false);
        return path;
    }();
    return folder;
}

// A note of at least the size, its body the generated notes' bodies one after another.
QString writeNote(const QString &name, qsizetype bytes)
{
    QString body;
    for (int i = 0; body.size() < bytes; ++i)
        body += QHFileFrontMatter::parseDocument(QHCorpus::generateNote(kSeed, i).text).body + u'\n';
    QHFileFrontMatter fm;
    fm.id = QUuid::createUuid();
    fm.created = QDateTime::currentDateTimeUtc();
    const QString path = collectionFolder() + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(fm.serialize(body, QHCollectionMode::quillhive).toUtf8());
    return path;
}

void BM_ReadNoteAgainstBytes(benchmark::State &state)
{
    const QString path = writeNote(QStringLiteral("Large.md"), 5 * 1024 * 1024);
    using Clock = std::chrono::steady_clock;
    Clock::duration bytesOnly {};
    Clock::duration document {};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(QHNoteFileText::decode(QHRegularFile::readAll(path)));
        const auto middle = Clock::now();
        QHDocument read;
        read.initWithContentsOfURL(path, QHDocumentTypes::markdown);
        benchmark::DoNotOptimize(read.documentText);
        bytesOnly += middle - start;
        document += Clock::now() - middle;
    }
    state.counters["bytes_ms"] = std::chrono::duration<double, std::milli>(bytesOnly).count() / state.iterations();
    state.counters["document_ms"] = std::chrono::duration<double, std::milli>(document).count() / state.iterations();
    state.counters["ratio"] = double(document.count()) / double(std::max<Clock::rep>(bytesOnly.count(), 1));
}
BENCHMARK(BM_ReadNoteAgainstBytes)->Unit(benchmark::kMillisecond);

void BM_AutosaveMainThread(benchmark::State &state)
{
    const QString path = writeNote(QStringLiteral("Autosaved.md"), 1024 * 1024);
    QHDocument document;
    document.initWithContentsOfURL(path, QHDocumentTypes::markdown);
    QElapsedTimer clock;
    qint64 mainThread = 0;
    int round = 0;
    for (auto _ : state) {
        document.documentText += QStringLiteral("- typed %1\n").arg(++round);
        document.updateChangeCount(QHBaseDocument::ChangeType::done);
        bool done = false;
        clock.start();
        document.autosave([&](const std::shared_ptr<const QHError> &) { done = true; });
        mainThread += clock.nsecsElapsed();
        // The write runs on its own; only the hand-back is the main thread's again.
        while (document.isSavingInProgress())
            QThread::usleep(100);
        clock.start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        mainThread += clock.nsecsElapsed();
    }
    const double meanMS = double(mainThread) / 1e6 / double(state.iterations());
    state.counters["main_thread_ms"] = meanMS;
    state.counters["within_frame"] = meanMS < kFrameMS ? 1 : 0;
}
BENCHMARK(BM_AutosaveMainThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
