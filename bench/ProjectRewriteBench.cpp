// A project that 4,278 of 10,000 notes name renamed in one journaled pass (the walk, every note
// read and looked at, the 4,278 rewritten, templates and the project list), timed against reading
// every note file plus plain safe rewrites of those 4,278 (read, the names changed, a synced
// temporary file renamed into place) in the same run.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "bench/QHBenchMain.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotes = 10000;
constexpr int kNaming = 4278;

struct Collection {
    QHRewriteFiles::Collection rewrite;
    QStringList files;
    QStringList naming;
};

const Collection &collection()
{
    static const Collection made = [] {
        Collection c;
        const QString folder = QDir::homePath() + QStringLiteral("/ProjectRewrite");
        QHCorpus::Options options;
        options.noteCount = kNotes;
        options.seed = 31101;
        QHCorpus::writeCollection(folder, options);
        const auto record = QHCollectionStore::shared().registerCollection(QStringLiteral("Bench"), std::nullopt,
            folder, false, QHCollectionMode::quillhive, std::nullopt, false, false);
        c.rewrite = { folder, record.id };
        QHCollectionPath::setOverrideDocumentsDirectory(folder);
        QHProjectStore::shared().add(QStringLiteral("work"), QHProjectEntry::Origin::manual);
        QDirIterator it(folder, { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            c.files.append(it.next());
        c.files.sort();
        // Every other note names the project, a tag and a task right below its front matter.
        for (qsizetype i = 0; i < c.files.size() && c.naming.size() < kNaming; i += 2) {
            QFile note(c.files[i]);
            note.open(QIODevice::ReadOnly);
            QByteArray text = note.readAll();
            note.close();
            const qsizetype end = text.startsWith("---\n") ? text.indexOf("\n---\n", 3) : -1;
            const qsizetype at = end < 0 ? 0 : end + 5;
            text.insert(at, "Part of #projects/work for now.\n- [ ] Follow up project:work due:2025-03-01\n\n");
            note.open(QIODevice::WriteOnly | QIODevice::Truncate);
            note.write(text);
            c.naming.append(c.files[i]);
        }
        return c;
    }();
    return made;
}

double projectRename(const QString &from, const QString &to)
{
    const Collection &c = collection();
    const QHProjectTermsSnapshot terms = QHProjectTermsSnapshot::defaultSnapshot();
    QHProjectFileRewrite::Job job;
    job.collection = c.rewrite;
    job.transform = [&](const QString &body) { return QHProjectTextRewrite::rename(body, from, to, true, terms); };
    job.templates = QHProjectFileRewrite::renamingTemplates(from, to, true, terms);
    job.changeRegistry = [&] { QHProjectStore::shared().renameSubtree(from, to); };
    QElapsedTimer timer;
    timer.start();
    auto journal = QHRewriteJournal::open(c.rewrite.root, QStringLiteral("Rename"), QHProjectStore::fileURL());
    const QHProjectFileRewrite::Result result = QHProjectFileRewrite::run(*journal, job, nullptr, {});
    journal->remove();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (result.filesModified != kNaming)
        qFatal("renamed %d notes, not %d", result.filesModified, kNaming);
    return ms;
}

// Every note file read, then the naming ones rewritten plainly and safely.
double plainRewrite(const QByteArray &from, const QByteArray &to)
{
    const Collection &c = collection();
    QElapsedTimer timer;
    timer.start();
    qsizetype bytes = 0;
    for (const QString &file : c.files) {
        QFile note(file);
        note.open(QIODevice::ReadOnly);
        bytes += note.readAll().size();
    }
    for (const QString &file : c.naming) {
        QFile note(file);
        note.open(QIODevice::ReadOnly);
        QByteArray text = note.readAll();
        note.close();
        text.replace("projects/" + from, "projects/" + to).replace("project:" + from, "project:" + to);
        QHFileWrite::atomically(text, file);
    }
    benchmark::DoNotOptimize(bytes);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ProjectRename(benchmark::State &state)
{
    double renameMs = 0;
    double plainMs = 0;
    for (auto _ : state) {
        const double ms = projectRename(QStringLiteral("work"), QStringLiteral("job"));
        renameMs += ms;
        state.SetIterationTime(ms / 1000.0);
        // The reference brings the notes back to the old name, the registry follows untimed.
        plainMs += plainRewrite("job", "work");
        QHProjectStore::shared().renameSubtree(QStringLiteral("job"), QStringLiteral("work"));
    }
    state.counters["ratio"] = plainMs > 0 ? renameMs / plainMs : 0;
    state.counters["rename_ms"] = renameMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
}

} // namespace

BENCHMARK(BM_ProjectRename)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
