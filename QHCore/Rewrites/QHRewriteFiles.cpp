/*
 * Changes many note files in batches and can undo it. For each batch, rewrite() keeps the
 * originals, asks the edit for new content, prepares replacements, records them in the journal and
 * only then lets replaceBatch() swap the files and refresh their index rows. putBack() walks the
 * journal backwards and ends in the same replaceBatch(). Digests of what was read guard the swaps
 * and later tell which way a file can be restored. Trouble with one file goes into the report and
 * does not stop the others.
 */
#include "QHRewriteFiles.h"

#include "QHCore/Diff/QHKeptLines.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegularFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(qhPropertyRewriteLogCategory, "com.quillhive.PropertyRewrite")

const QLoggingCategory &qhPropertyRewriteLog()
{
    return qhPropertyRewriteLogCategory();
}

namespace QHRewriteFiles {

const QString notEnoughSpaceMessage
    = QStringLiteral("There isn't enough free disk space to change these notes safely.");

namespace {

using QHPropertyRewriter::Progress;

// One file of a batch on its way: read, changed, its new bytes waiting beside it.
struct Pending {
    // What the journal stores about the file; its id also serves the report and the index row.
    QHRewriteJournal::Entry entry;
    // The front matter as written, from which the index row is filled.
    QHFileFrontMatter frontMatter;
    QString body;
    // The complete new content of the file, used for the replacement and again for the index row.
    QByteArray data;
    // Null once the file has been replaced or has failed; replaceBatch() skips such entries.
    std::unique_ptr<QHFileWrite::Replacement> replacement;
    // The time the file gets once replaced.
    qint64 mtimeNs = 0;
    // Digest of the bytes the change was based on; the swap is made against it.
    QString digestRead;
};

QHFileTime fileTime(qint64 ns)
{
    // 1500000000 ns becomes 1 second and 500000000 nanoseconds.
    return { ns / 1000000000, qint32(ns % 1000000000) };
}

// statvfs asks the file system itself: QStorageInfo looks the path up in the mount table, which
// inside a chroot or container names mounts the process cannot see, and then answers -1. A space
// that cannot be read at all does not refuse the run.
qint64 defaultFreeSpace(const QString &path)
{
    struct statvfs stats {};
    if (::statvfs(QFile::encodeName(path).constData(), &stats) != 0) {
        qCWarning(qhPropertyRewriteLog(), "free space of %s unknown: %s", qUtf8Printable(path), strerror(errno));
        // The largest value never wins the minimum taken in rewrite(), so the other folder's free
        // space decides.
        return std::numeric_limits<qint64>::max();
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying, so large disks do not overflow a narrower type.
    return qint64(stats.f_bavail) * qint64(stats.f_frsize);
}

void defaultFillRow(
    QHNote &note, const QString &, const QHFileFrontMatter &frontMatter, const QByteArray &data, QHModelContext &)
{
    // The path and the context are not needed here; they are in the signature for the fillRow a
    // caller may supply.
    QHNoteFileService::fillRow(note, frontMatter, data);
}

// Reports at most every 0.1 seconds, and always the first and the last.
class Reporter {
public:
    // The progress function is kept by reference and must outlive the reporter.
    Reporter(const QHPropertyRewriter::ProgressReporter &progress, Progress::Phase phase, int total)
        : m_progress(progress)
        , m_phase(phase)
        , m_total(total)
    {
        m_timer.start();
    }
    void report(int done, bool force = false)
    {
        // Without a progress function this does nothing. A report that is not forced is dropped,
        // not delayed, when it comes within 100 ms of the last one.
        if (!m_progress || (!force && m_timer.elapsed() < 100))
            return;
        m_timer.restart();
        m_progress({ m_phase, done, m_total, 0 });
    }

private:
    const QHPropertyRewriter::ProgressReporter &m_progress;
    Progress::Phase m_phase;
    int m_total;
    QElapsedTimer m_timer;
};

// A note as the readers of the collection read it: another application's block gives its keys as
// the properties, and the note the id the index knows it by.
QHFileFrontMatter::Document readDocument(const QString &text, const Target &target, const Collection &collection)
{
    // A target the index does not know gets an id derived from its path below the collection's
    // root.
    const QUuid pathID = target.id.value_or(QHFileFrontMatter::pathID(collection.root, target.url));
    QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(text, pathID);
    if (note.kind == QHFileFrontMatter::NoteText::Kind::foreign) {
        // Our block's entries go in beside the other application's: a creation date it does not
        // state is the file's, as an opened note takes it.
        if (!note.hasCreated) {
            const QFileInfo info(target.url);
            const QDateTime born = info.birthTime();
            // Not every file system records a birth time; the last modification stands in for it.
            note.frontMatter.created = (born.isValid() ? born : info.lastModified()).toUTC();
        }
        return { std::move(note.frontMatter), std::move(note.body) };
    }
    return QHFileFrontMatter::parseDocument(text);
}

// A note that has no block of its own to rewrite: all of it is the body.
std::optional<QHFileFrontMatter::Document> documentWithoutBlock(
    const QString &text, const Target &target, const Collection &collection)
{
    using Kind = QHFileFrontMatter::NoteText::Kind;
    QHFileFrontMatter::NoteText note
        = QHFileFrontMatter::readNote(text, target.id.value_or(QHFileFrontMatter::pathID(collection.root, target.url)));
    // For the other kinds the caller falls back to readDocument().
    if (note.kind != Kind::plain && note.kind != Kind::unclosed)
        return std::nullopt;
    return QHFileFrontMatter::Document { std::move(note.frontMatter), std::move(note.body) };
}

// Replaces the files of a batch (synced together first), each only while it holds what was read,
// then saves their index rows in one transaction.
void replaceBatch(std::vector<Pending> &batch, const Collection &collection, QHNoteWriteReport &report,
    const Options &options, QList<QUuid> *replaced)
{
    QList<QHFileWrite::Replacement *> replacements;
    for (Pending &pending : batch)
        if (pending.replacement)
            replacements.append(pending.replacement.get());
    try {
        // The new contents are synced before the first swap, so no file is exchanged for one whose
        // bytes are not yet on disk.
        QHFileWrite::Replacement::sync(replacements);
    } catch (const QHError &error) {
        // When the sync fails, no file of the batch is replaced: each is reported, and dropping
        // its replacement makes the loop below pass over it.
        for (Pending &pending : batch)
            if (pending.replacement) {
                report.fail(pending.entry.id, pending.entry.title, error);
                pending.replacement.reset();
            }
    }
    QList<Pending *> written;
    for (Pending &pending : batch) {
        if (!pending.replacement)
            continue;
        const QString &url = pending.entry.path;
        // Marks the write as the application's own. The matching end() comes after the catch, so
        // that it is reached on failure too.
        QHOwnFileWrites::begin(url);
        try {
            QHNoteFileService::coordinateWrite(url, [&](const QString &) {
                // The digest makes the swap depend on the file still holding what was read;
                // otherwise it ends in the catch below and the file is reported.
                pending.replacement->finish(&pending.digestRead);
                // Set after the swap, because the replacement brings a modification time of its
                // own.
                qhSetContentModificationTime(url, fileTime(pending.mtimeNs));
            });
            report.succeed(pending.entry.id);
            // The pointers stay valid because the batch does not grow or shrink in this function.
            written.append(&pending);
            if (replaced)
                replaced->append(pending.entry.id);
        } catch (const std::exception &error) {
            qCWarning(qhPropertyRewriteLog(), "couldn't write %s: %s", qUtf8Printable(pending.entry.title),
                qUtf8Printable(QHNoteWriteReport::reason(error)));
            report.fail(pending.entry.id, pending.entry.title, error);
        }
        QHOwnFileWrites::end(url);
        pending.replacement.reset();
    }
    if (written.isEmpty())
        return;
    try {
        const auto context = QHModelContainer::shared().newContext(collection.id);
        QVariantList ids;
        for (const Pending *pending : written)
            ids.append(pending->entry.id);
        QHFetchDescriptor<QHNote> descriptor;
        // One fetch gets the rows of the whole batch.
        descriptor.predicate = QHPredicate::in(QStringLiteral("id"), ids);
        QHash<QUuid, std::shared_ptr<QHNote>> rows;
        for (const auto &row : context->fetch(descriptor))
            rows.insert(row->id(), row);
        const auto fill = options.fillRow ? options.fillRow : defaultFillRow;
        // Written files without a row, such as trash files the index does not list, are passed
        // over.
        for (const Pending *pending : written)
            if (const auto row = rows.value(pending->entry.id))
                fill(*row, pending->entry.path, pending->frontMatter, pending->data, *context);
        context->save();
    } catch (const std::exception &error) {
        // The files stand; the next refresh of the index brings their rows up to date.
        qCWarning(qhPropertyRewriteLog(), "index rows not saved: %s", error.what());
    }
}

void observe(const Options &options, Stage stage, int batch)
{
    if (options.observer)
        options.observer(stage, batch);
}

} // namespace

// A refusal returns before any file is touched. After that, failures are collected file by file,
// and a cancellation puts back what was already written.
Outcome rewrite(QHRewriteJournal &journal, const Collection &collection, const QList<Target> &targets,
    const Edit &edit, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const Options &options)
{
    Outcome outcome;
    qint64 needed = 0;
    // The present sizes stand for the sizes to be written; the new contents are not known yet.
    for (const Target &target : targets)
        needed += QFileInfo(target.url).size();
    const auto freeSpace = options.freeSpace ? options.freeSpace : defaultFreeSpace;
    // Replacements need room in the collection and kept originals in the journal's folder, so the
    // scarcer of the two counts.
    const qint64 free = std::min(freeSpace(collection.root), freeSpace(journal.folder()));
    // Half is held back because a file may need room twice, for its original and its replacement.
    // With 100 MB free, 60 MB is refused and 50 MB still runs.
    if (needed > free / 2) {
        qCWarning(qhPropertyRewriteLog(), "rewrite refused: %lld bytes to write, %lld free", needed, free);
        outcome.refusal = notEnoughSpaceMessage;
        return outcome;
    }
    try {
        QHNoteFileService::ensureCollectionWritable(collection.root);
    } catch (const QHError &error) {
        outcome.refusal = error.errorDescription();
        return outcome;
    }

    Reporter reporter(progress, Progress::Phase::writing, int(targets.size()));
    reporter.report(0, true);
    int done = 0;
    int batchNumber = 0;
    for (qsizetype start = 0; start < targets.size(); start += batchSize) {
        std::vector<Pending> batch;
        for (qsizetype i = start; i < std::min(targets.size(), start + batchSize); ++i) {
            // Stops only the gathering. Files already in the batch are still recorded and
            // replaced, and then put back with the rest below.
            if (cancellation && cancellation->isCancelled())
                break;
            const Target &target = targets[i];
            const QUuid reportID = target.id.value_or(QUuid());
            // Counts files looked at, including unchanged and failed ones, so that progress can
            // reach the total.
            ++done;
            Pending pending;
            pending.entry.path = target.url;
            pending.entry.title = target.title;
            pending.entry.id = reportID;
            const QString original = journal.nextOriginal();
            try {
                // Checked before anything is copied: a path that leads out of the collection is
                // not followed.
                QHFileWrite::ensureLandsInside(target.url, collection.root);
                QHRewriteJournal::keep(target.url, original);
                // Read from the kept copy and not from the note, so the text edited, its digest
                // and the bytes for undoing are the same even if the note changes meanwhile.
                const QByteArray read = QHRegularFile::readAll(original);
                const QString text = QHNoteFileService::decodeNoteText(read, target.url);
                // Holds a value only when the option is on and the note has no block; every other
                // note goes through readDocument().
                const std::optional<QHFileFrontMatter::Document> blockless
                    = options.readsNotesWithoutBlock ? documentWithoutBlock(text, target, collection) : std::nullopt;
                const QHFileFrontMatter::Document document
                    = blockless ? *blockless : readDocument(text, target, collection);
                // From here on the journal and the report use the id found in the file.
                if (!target.id)
                    pending.entry.id = document.frontMatter.id;
                const std::optional<NoteEdit> changed = edit(target.url, document);
                if (!changed) {
                    // No journal entry will name this copy, so it must not stay behind.
                    QFile::remove(original);
                    continue;
                }
                // A note without a block gets only its body changed; no block is added to it.
                pending.data = blockless
                    ? QHKeptLines::noteBody(text, document.body, changed->body).toUtf8()
                    : QHNoteFileService::rewrittenBytes(target.url, text, document.body, changed->body, changed->frontMatter);
                // An edit that leads to the same bytes causes neither a write nor a journal entry.
                if (pending.data == read) {
                    QFile::remove(original);
                    continue;
                }
                pending.digestRead = QHFileFrontMatter::computeRawDigest(read);
                pending.frontMatter = changed->frontMatter;
                pending.body = changed->body;
                pending.entry.original = original;
                // The two digests let putBack() tell three cases apart: not replaced, replaced and
                // untouched since, or changed later.
                pending.entry.beforeDigest = pending.digestRead;
                pending.entry.afterDigest = QHFileFrontMatter::computeRawDigest(pending.data);
                pending.entry.mtimeNs = qhContentModificationTime(target.url).value_or(QHFileTime {}).sinceEpoch();
                // The new file takes over the old time, so the rewrite does not make the note look
                // freshly edited.
                pending.mtimeNs = pending.entry.mtimeNs;
                pending.entry.properties = changed->properties;
                if (pending.entry.properties) {
                    // The property record gets the same identity as its journal entry.
                    pending.entry.properties->id = pending.entry.id;
                    pending.entry.properties->url = target.url;
                    pending.entry.properties->title = target.title;
                }
                pending.replacement = std::make_unique<QHFileWrite::Replacement>(pending.data, target.url);
            } catch (const std::exception &error) {
                // A trash file nobody indexed that cannot be read is passed over without a word.
                if (target.id) {
                    qCWarning(qhPropertyRewriteLog(), "couldn't write %s: %s", qUtf8Printable(target.title),
                        qUtf8Printable(QHNoteWriteReport::reason(error)));
                    outcome.report.fail(reportID, target.title, error);
                }
                // A failed file keeps no copy either, whichever step threw.
                QFile::remove(original);
                continue;
            }
            batch.push_back(std::move(pending));
        }
        observe(options, Stage::batchRead, batchNumber);
        QList<QHRewriteJournal::Entry> entries;
        for (const Pending &pending : batch)
            entries.append(pending.entry);
        try {
            // The record must be stored before any swap. If the process stops in between,
            // putBack() finds the old digest and counts the file as already restored.
            journal.append(entries);
        } catch (const QHError &error) {
            // Nothing of this batch may be replaced without its record.
            for (const Pending &pending : batch)
                outcome.report.fail(pending.entry.id, pending.entry.title, error);
            // Destroys the prepared replacements and leaves replaceBatch() nothing to do.
            batch.clear();
        }
        observe(options, Stage::journalSynced, batchNumber);
        replaceBatch(batch, collection, outcome.report, options, nullptr);
        observe(options, Stage::batchReplaced, batchNumber);
        ++batchNumber;
        reporter.report(done);
        if (cancellation && cancellation->isCancelled())
            break;
    }

    // Tested again outside the loop, so a cancellation during the last batch also puts the files
    // back.
    if (cancellation && cancellation->isCancelled()) {
        // Set before the first file goes back, so the journal shows the right state if this is
        // interrupted.
        journal.setState(QHRewriteJournal::State::puttingBack);
        outcome.wasCancelled = true;
        // Every entry written here has a kept original, so the entries without one need not be
        // included.
        outcome.putBack = putBack(journal, collection, false, progress, options);
        qCInfo(qhPropertyRewriteLog(), "rewrite cancelled: %lld written then put back, %lld couldn't be put back",
            qlonglong(outcome.report.succeeded().size()), qlonglong(outcome.putBack->failures().size()));
        return outcome;
    }
    // Forced, since the last batch may have fallen within the 100 ms and gone unreported.
    reporter.report(done, true);
    qCInfo(qhPropertyRewriteLog(), "rewrite done: %lld written, %lld couldn't be",
        qlonglong(outcome.report.succeeded().size()), qlonglong(outcome.report.failures().size()));
    return outcome;
}

QHNoteWriteReport putBack(QHRewriteJournal &journal, const Collection &collection, bool inMemory,
    const QHPropertyRewriter::ProgressReporter &progress, const Options &options)
{
    QHNoteWriteReport report(QStringLiteral("put back"));
    QList<QHRewriteJournal::Entry> entries;
    // Prepending reverses the order: files written as A, B, C go back as C, B, A. Entries without
    // a kept original can only have their properties undone and are taken only when inMemory is
    // set.
    for (const auto &entry : journal.entries())
        if (entry.original || inMemory)
            entries.prepend(entry);
    Reporter reporter(progress, Progress::Phase::puttingBack, int(entries.size()));
    reporter.report(0, true);
    int done = 0;
    int batchNumber = 0;
    for (qsizetype start = 0; start < entries.size(); start += batchSize) {
        observe(options, Stage::puttingBack, batchNumber);
        std::vector<Pending> batch;
        for (qsizetype i = start; i < std::min(entries.size(), start + batchSize); ++i) {
            const QHRewriteJournal::Entry &entry = entries[i];
            ++done;
            Pending pending;
            pending.entry = entry;
            try {
                QString digest;
                const QString text = QHNoteFileService::readNoteText(entry.path, &digest);
                // Never replaced, or put back earlier: this counts as success, so the function can
                // be run again after an interruption.
                if (digest == entry.beforeDigest) {
                    report.succeed(entry.id);
                    continue;
                }
                pending.digestRead = digest;
                // Nothing has changed since the rewrite, so the exact old bytes and the old time
                // return.
                if (entry.original && digest == entry.afterDigest) {
                    pending.data = QHRegularFile::readAll(*entry.original);
                    pending.mtimeNs = entry.mtimeNs;
                    // A file that is no note (an outline) goes back by its bytes alone.
                    try {
                        const QHFileFrontMatter::Document document
                            = readDocument(QHNoteFileService::decodeNoteText(pending.data, entry.path), { entry.id, entry.title, entry.path }, collection);
                        pending.frontMatter = document.frontMatter;
                        pending.body = document.body;
                    } catch (const std::exception &) {
                        // Clearing the id keeps this entry's index row from being filled with
                        // empty front matter.
                        pending.entry.id = QUuid();
                    }
                } else if (entry.properties) {
                    // The file was edited after the rewrite, or no original was kept. Only the
                    // recorded properties are undone, within the current text, so later edits
                    // survive.
                    const QHFileFrontMatter::Document document
                        = readDocument(text, { entry.id, entry.title, entry.path }, collection);
                    QHFileFrontMatter frontMatter = document.frontMatter;
                    frontMatter.userProperties = QHPropertyRewriter::puttingBack(*entry.properties, frontMatter.userProperties);
                    // The properties already stand as they should; no write is needed.
                    if (frontMatter.userProperties == document.frontMatter.userProperties) {
                        report.succeed(entry.id);
                        continue;
                    }
                    frontMatter.title = QHNoteFilename::displayName(entry.path);
                    // The same body is passed as old and new, so that only the front matter
                    // changes.
                    pending.data = QHNoteFileService::rewrittenBytes(
                        entry.path, text, document.body, document.body, frontMatter);
                    pending.frontMatter = frontMatter;
                    pending.body = document.body;
                    // The file's current time is kept here, not the journal's, because it belongs
                    // to the later edit.
                    pending.mtimeNs = qhContentModificationTime(entry.path).value_or(QHFileTime {}).sinceEpoch();
                } else {
                    // With neither an untouched file nor recorded properties, restoring would
                    // overwrite someone's later work, so the file is left alone.
                    report.fail(entry.id, entry.title, QStringLiteral("it was changed after the rewrite."));
                    continue;
                }
                pending.replacement = std::make_unique<QHFileWrite::Replacement>(pending.data, entry.path);
            } catch (const std::exception &error) {
                report.fail(entry.id, entry.title, error);
                continue;
            }
            batch.push_back(std::move(pending));
        }
        replaceBatch(batch, collection, report, options, nullptr);
        ++batchNumber;
        // Forced for the last batch, the one whose end reaches the number of entries.
        reporter.report(done, start + batchSize >= entries.size());
    }
    // The loop did not run, so the closing report is sent here.
    if (entries.isEmpty())
        reporter.report(0, true);
    return report;
}

} // namespace QHRewriteFiles
