// Outside changes and the note commands against the plain file work they stand on. The figures to
// watch:
// - burst_to_index: a burst of 500 outside edits, from the first edit until the change loop has
//   handled the last, against rebuilding the index of the same files once; at most 2;
// - trash_to_rename: trashing 2,000 notes against plain renames of the same files; at most 3. The
//   command runs on the main thread, which waits for the parallel moves: its time is the stall.

#include "bench/QHBenchMain.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHNoteActions.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Compares two kinds of change to a collection with the plain work beneath them. Each benchmark
// writes its notes into a temporary folder, points the collection path at it and lets AppDelegate
// build the index first. The burst then edits files behind the running engine and pumps events
// until the notifications have come in, while the trash benchmark passes note ids to a command and
// times that one call. Both clear the path override before their folders are deleted.
QString noteText(const QUuid &id, int index)
{
    // Note 41 gets the tag #n1 and links to Note 42. Links wrap at 500, so Note 499 points to Note
    // 0, and in the larger set Note 1999 does too.
    return QStringLiteral("---\nid: %1\ncreated: 2024-02-01T00:00:00Z\ntitle: Note %2\n---\n\n"
                          "Note %2 of the run #bench #n%3\n- [ ] a task of note %2\nSee [[Note %4]].\n")
        .arg(id.toString(QUuid::WithoutBraces).toUpper())
        .arg(index)
        .arg(index % 20)
        .arg((index + 1) % 500);
}

// Ids are appended in file order when a list is given. A file that cannot be opened ends the
// program, since a smaller set would distort the figures.
QString writeNotes(const QString &root, int count, QList<QUuid> *ids = nullptr)
{
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        if (ids)
            ids->append(id);
        QFile file(QDir(root).filePath(QStringLiteral("Note %1.md").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a note");
        file.write(noteText(id, i).toUtf8());
    }
    return root;
}

void BM_OutsideEditBurst(benchmark::State &state)
{
    constexpr int notes = 500;
    for (auto _ : state) {
        QTemporaryDir folder;
        // Resolves symbolic links, behind which temporary folders can lie, so that paths built
        // from the root agree with the real ones.
        const QString root = QDir(folder.path()).canonicalPath();
        writeNotes(root, notes);
        QHCollectionPath::setOverrideDocumentsDirectory(root);
        QHSyncTimings timings;
        timings.eventBatch = 100;
        timings.deletionHold = 300;
        auto engine = std::make_shared<QHSyncEngine>(root, timings);
        AppDelegate delegate;
        QElapsedTimer timer;
        timer.start();
        delegate.rebuildCache(*engine);
        const double rebuild = timer.nsecsElapsed() / 1e9;

        int handled = 0;
        QElapsedTimer sinceFirstEdit;
        double lastHandled = 0;
        QObject observer;
        QHNotificationCenter::defaultCenter().addObserver(
            qhCacheRebuilt, &observer, QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &) {
                // Each notification moves lastHandled on, so it ends as the time of the last one
                // and leaves out any waiting after it.
                ++handled;
                lastHandled = sinceFirstEdit.nsecsElapsed() / 1e9;
            });
        // Watching has to be on before the first edit, or that edit could go unseen.
        engine->startMonitoring();
        delegate.observeSyncChanges(engine);
        sinceFirstEdit.start();
        for (int i = 0; i < notes; ++i) {
            QFile file(QDir(root).filePath(QStringLiteral("Note %1.md").arg(i)));
            // Appending leaves the front matter at the top alone, so each note keeps its id and
            // counts as modified, not new.
            if (file.open(QIODevice::Append))
                file.write("More of it #edited\n");
        }
        const QDeadlineTimer deadline(120000);
        // The notifications are delivered on this thread, so events must be processed for the
        // count to rise. After two minutes the loop gives up; "handled" below "notes" then shows
        // that burst_s covers only part of the burst.
        while (handled < notes && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Stopped before the second round of edits, which would otherwise be picked up by the
        // watcher as well as by the direct calls.
        engine->stopMonitoring();
        // The handling alone, without the watcher: each file edited again and handled in turn.
        for (int i = 0; i < notes; ++i) {
            QFile file(QDir(root).filePath(QStringLiteral("Note %1.md").arg(i)));
            if (file.open(QIODevice::Append))
                file.write("Again #again\n");
        }
        timer.restart();
        for (int i = 0; i < notes; ++i) {
            delegate.handleModifiedNoteFile(
                QHSyncEngine::parseDocumentReference(QDir(root).filePath(QStringLiteral("Note %1.md").arg(i))));
            // Flushed after every note, so that its pending front matter writes are part of
            // handling_s.
            delegate.flushPendingFrontmatterWrites();
        }
        state.counters["handling_s"] = timer.nsecsElapsed() / 1e9;
        state.counters["notes"] = notes;
        state.counters["handled"] = handled;
        state.counters["rebuild_s"] = rebuild;
        state.counters["burst_s"] = lastHandled;
        // A burst of 0.9 s against a rebuild of 0.6 s gives 1.5, within the goal.
        state.counters["burst_to_index"] = lastHandled / rebuild;
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
}
// The time the library prints covers the whole pass, with the writing of the files; the counters
// hold the figures that matter.
BENCHMARK(BM_OutsideEditBurst)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TrashManyNotes(benchmark::State &state)
{
    constexpr int notes = 2000;
    for (auto _ : state) {
        // The plain renames of the same files, into a folder of their own.
        QTemporaryDir plainFolder;
        const QString plainRoot = QDir(plainFolder.path()).canonicalPath();
        writeNotes(plainRoot, notes);
        QDir(plainRoot).mkpath(QStringLiteral("moved"));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < notes; ++i) {
            const QString name = QStringLiteral("Note %1.md").arg(i);
            // Source and target lie in the same temporary folder, so this is a rename on one file
            // system and no file contents are copied. The renames run one after another.
            QFile::rename(QDir(plainRoot).filePath(name), QDir(plainRoot).filePath(QStringLiteral("moved/") + name));
        }
        const double renames = timer.nsecsElapsed() / 1e9;

        QTemporaryDir folder;
        const QString root = QDir(folder.path()).canonicalPath();
        QList<QUuid> ids;
        writeNotes(root, notes, &ids);
        QHCollectionPath::setOverrideDocumentsDirectory(root);
        QHSyncEngine engine(root);
        AppDelegate delegate;
        // The command is given ids and not paths, so the notes are indexed first, before the clock
        // is restarted.
        delegate.rebuildCache(engine);
        timer.restart();
        const QHNoteWriteReport report = QHNoteActions::trash(ids);
        const double trash = timer.nsecsElapsed() / 1e9;
        state.counters["notes"] = notes;
        // Fewer here than in "notes" means that trash_s stands for less work than the renames did.
        state.counters["trashed"] = double(report.succeeded().size());
        state.counters["renames_s"] = renames;
        state.counters["trash_s"] = trash;
        // For example, 0.09 s against 0.04 s gives 2.25, under the limit of 3.
        state.counters["trash_to_rename"] = trash / renames;
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
}
BENCHMARK(BM_TrashManyNotes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qhRunBenchmarks(argc, argv);
}
