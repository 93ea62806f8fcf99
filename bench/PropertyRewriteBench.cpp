// A property every one of 10,000 notes holds renamed through the write queue, start to completion,
// timed against plain safe rewrites of the same files (read, the line changed, a temporary file
// synced and renamed into place) in the same run; the put-back of 5,000 after a cancel against
// their plain rewrite; and the longest turn of the main thread while a run goes on.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Rewrites/QHPropertyFileRewrite.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "bench/QHBenchMain.h"
#include "bench/QHMainThreadSlices.h"
#include "bench/corpus/QHCorpusGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotes = 10000;

struct Collection {
    QHRewriteFiles::Collection rewrite;
    QStringList files;
};

// Built on the first call and shared by both benchmarks afterwards. That first call has to come
// after HOME points at the temporary home, because the folder is taken from QDir::homePath(); a
// namespace-scope constant would be built before main and land in the user's own home.
const Collection &collection()
{
    static const Collection made = [] {
        Collection c;
        const QString folder = QDir::homePath() + QStringLiteral("/PropertyRewrite");
        QHCorpus::Options options;
        options.noteCount = kNotes;
        options.seed = 30113;
        QHCorpus::writeCollection(folder, options);
        const auto record = QHCollectionStore::shared().registerCollection(QStringLiteral("Bench"), std::nullopt,
            folder, false, QHCollectionMode::quillhive, std::nullopt, false, false);
        c.rewrite = { folder, record.id };
        auto context = QHModelContainer::shared().newContext(record.id);
        QDirIterator it(folder, { QStringLiteral("*.md") }, QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile note(file);
            note.open(QIODevice::ReadOnly);
            QByteArray text = note.readAll();
            note.close();
            // Every note holds the property, under the name the runs swap between.
            if (!text.contains("\nstatus: ")) {
                // Puts the new line straight after the "created" line. In "---\ncreated: x\n---"
                // the match is at 3, its line starts at 4 and ends with the newline at 14, so the
                // insertion goes to 15. With no such line, indexOf gives -1, the search starts at
                // 0, and the insertion follows the first line.
                text.insert(text.indexOf('\n', text.indexOf("\ncreated: ") + 1) + 1, "status: draft\n");
                note.open(QIODevice::WriteOnly | QIODevice::Truncate);
                note.write(text);
                note.close();
            }
            // Parsed after the insertion, so the row saved for the note holds the same "status" as
            // its file.
            const auto document = QHFileFrontMatter::parseDocument(QString::fromUtf8(text));
            auto row = QHNote::create(QFileInfo(file).completeBaseName());
            row->setId(document.frontMatter.id);
            row->setFileURL(file);
            row->setUserProperties(document.frontMatter.userProperties);
            context->insert(row);
            c.files.append(file);
        }
        context->save();
        return c;
    }();
    return made;
}

// The change moves a value from one key to the other, so { status: draft } becomes { stage: draft
// }. Properties without the old key come back as they were, and a value already under the new key
// is overwritten.
QHPropertyFileRewrite::Change rename(const QString &from, const QString &to)
{
    return { from + QStringLiteral(" → ") + to, { from, to }, [from, to](const QMap<QString, QString> &properties) {
                if (!properties.contains(from))
                    return properties;
                QMap<QString, QString> changed = properties;
                changed.insert(to, changed.take(from));
                return changed;
            } };
}

// The plain safe rewrite of each file: read, the line changed, a synced temporary file renamed
// into place.
double plainRewrite(const QStringList &files, const QByteArray &from, const QByteArray &to)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &file : files) {
        QFile note(file);
        note.open(QIODevice::ReadOnly);
        QByteArray text = note.readAll();
        note.close();
        // The newline in front and the colon and space behind tie the match to a whole key at the
        // start of a line, so "mystatus: " stays. A file without a match is still written, which
        // keeps the work per file comparable.
        text.replace("\n" + from + ": ", "\n" + to + ": ");
        QHFileWrite::atomically(text, file);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The index rows follow the plain rewrite (untimed), so that the next rename finds every note again.
void restoreRows(const QString &from, const QString &to)
{
    auto context = QHModelContainer::shared().newContext(collection().rewrite.id);
    for (const auto &row : context->fetch<QHNote>()) {
        QMap<QString, QString> properties = row->userProperties();
        // Rows without the old key are left alone; the others are changed in one context and saved
        // together.
        if (properties.contains(from)) {
            properties.insert(to, properties.take(from));
            row->setUserProperties(properties);
        }
    }
    context->save();
}

// One rename through the write queue, started from the event loop, until its completion ran.
double queuedRename(const QString &from, const QString &to, double *stallMs)
{
    const Collection &c = collection();
    QElapsedTimer timer;
    QEventLoop loop;
    QHMainThreadSlices slices;
    // Started from the loop so that the cost of opening the journal and enqueuing counts as a
    // main-thread event in slices. The clock starts here too, leaving out the wait before the loop
    // runs.
    QTimer::singleShot(0, [&] {
        timer.start();
        auto journal = std::shared_ptr<QHRewriteJournal>(
            QHRewriteJournal::open(c.rewrite.root, QStringLiteral("Rename"), c.rewrite.schemaPath()));
        // The work holds the journal and both names by value, since this callback may have
        // returned by the time the queue runs it. The completion can refer to loop, because the
        // function stays in exec until quit is called.
        QHPropertyWriteQueue::shared().enqueueRewrite<int>(
            [journal, from, to](const QHPropertyRewriter::Cancellation &cancellation,
                const QHPropertyRewriter::ProgressReporter &progress) {
                const auto outcome = QHPropertyFileRewrite::rewriteFiles(
                    *journal, collection().rewrite, rename(from, to), {}, &cancellation, progress);
                // Marking the journal committed and removing it belong to the measured run, as the
                // completion follows them.
                journal->setState(QHRewriteJournal::State::committed);
                journal->remove();
                return int(outcome.report.succeeded().size());
            },
            [&](int) { loop.quit(); });
    });
    loop.exec();
    *stallMs = std::max(*stallMs, slices.maxMs());
    // Read after exec has returned, so the time covers the completion and the loop's exit. The
    // stall above keeps the worst value over all calls, not the last.
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Rename(benchmark::State &state)
{
    const Collection &c = collection();
    double renameMs = 0;
    double plainMs = 0;
    double stallMs = 0;
    for (auto _ : state) {
        const double ms = queuedRename(QStringLiteral("status"), QStringLiteral("stage"), &stallMs);
        renameMs += ms;
        state.SetIterationTime(ms / 1000.0);
        // Doubles as the reset: the queue turned "status" into "stage", and this turns it back in
        // the files, as restoreRows does in the index. Without both, the second iteration would
        // find no "status" to rename.
        plainMs += plainRewrite(c.files, "stage", "status");
        restoreRows("stage", "status");
    }
    // Totals are compared, not single iterations: 3,000 ms of renames against 2,000 ms of plain
    // rewrites gives 1.5.
    state.counters["ratio"] = plainMs > 0 ? renameMs / plainMs : 0;
    state.counters["rename_ms"] = renameMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
    state.counters["stallMs"] = stallMs;
}

void BM_CancelHalfway(benchmark::State &state)
{
    const Collection &c = collection();
    const QStringList half = c.files.mid(0, kNotes / 2);
    QList<QHRewriteFiles::Target> targets;
    for (const QString &file : half)
        targets.append({ std::nullopt, QFileInfo(file).completeBaseName(), file });
    double putBackMs = 0;
    double plainMs = 0;
    for (auto _ : state) {
        auto journal = QHRewriteJournal::open(c.rewrite.root, QStringLiteral("Rename"), c.rewrite.schemaPath());
        // No run is interrupted here. Giving the rewrite just the first half as targets and
        // letting it finish stands in for a cancel after 5,000 notes, and none of this is timed.
        QHRewriteFiles::rewrite(*journal, c.rewrite, targets,
            QHPropertyFileRewrite::edit(rename(QStringLiteral("status"), QStringLiteral("stage")), {}), nullptr, {});
        QElapsedTimer timer;
        timer.start();
        QHRewriteFiles::putBack(*journal, c.rewrite, false, {});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The journal goes only after the put-back, which works from it, and outside the measured
        // time.
        journal->remove();
        putBackMs += ms;
        state.SetIterationTime(ms / 1000.0);
        // Both names are the same because the put-back has already restored "status". The text
        // does not change, yet every file is read, written and renamed, which is the cost to
        // compare with.
        plainMs += plainRewrite(half, "status", "status");
    }
    state.counters["ratio"] = plainMs > 0 ? putBackMs / plainMs : 0;
    state.counters["putback_ms"] = putBackMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
}

} // namespace

// Manual time makes the library report what SetIterationTime was given, in seconds, so the plain
// rewrites and resets stay out. The fixed count of two keeps the library from repeating these long
// runs.
BENCHMARK(BM_Rename)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CancelHalfway)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv, {}, QHMainThreadSlices::application());
}
