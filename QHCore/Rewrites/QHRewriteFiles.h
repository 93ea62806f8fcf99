#pragma once
// Carries one edit into many note files of one collection, safely: in batches of 64, each file's
// journal entry (its original bytes, its digests before and after, its modification time) is
// synced before any file of the batch is replaced, the files are replaced only while they hold
// the bytes read, keep their modification time and are marked as our own writes, and the index
// rows of a batch are saved in one transaction. The put-back gives a file still as the run left
// it its original bytes back, takes the change back key by key from one changed since, and
// leaves one that is as it was. Blocks its thread: runs on the property write queue.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Rewrites/QHRewriteJournal.h"
#include "QHCore/Rewrites/QHRewriteRecords.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHModelContext;
class QHNote;

// Collection-wide rewrites of notes, their runs and their recovery.
const QLoggingCategory &qhPropertyRewriteLog();

namespace QHRewriteFiles {

inline constexpr int batchSize = 64;
extern const QString notEnoughSpaceMessage;

// The collection a run keeps from its start to its end, whatever becomes active meanwhile.
struct Collection {
    QString root;
    QUuid id;
    QString schemaPath() const { return root + QStringLiteral("/.properties/schema.json"); }
    QString trashFolder() const { return root + QStringLiteral("/.trash"); }
};

struct Target {
    // None for a file found only in the trash folder: its front matter names it.
    std::optional<QUuid> id;
    QString title;
    QString url;
};

// What an edit makes of one note: its front matter and body, and for a change of properties what
// it did to them (kept for the put-back).
struct NoteEdit {
    QHFileFrontMatter frontMatter;
    QString body;
    std::optional<QHPropertyRewriter::WrittenNote> properties;
};
// None when the note stays as it is.
using Edit = std::function<std::optional<NoteEdit>(const QString &url, const QHFileFrontMatter::Document &document)>;

struct Outcome {
    QHNoteWriteReport report { QStringLiteral("change") };
    bool wasCancelled = false;
    // The report of the put-back after a cancel.
    std::optional<QHNoteWriteReport> putBack;
    // Why the run did not start (nothing was written).
    std::optional<QString> refusal;
};

enum class Stage { batchRead, journalSynced, batchReplaced, puttingBack };

struct Options {
    // Told at each stage of each batch (counted from 0); a test stops or kills the run there.
    std::function<void(Stage, int batch)> observer;
    // Bytes free where the path lies; the file system's answer by default.
    std::function<qint64(const QString &path)> freeSpace;
    // Brings a written note's index row up to date (no save); the note file service's fields by
    // default.
    std::function<void(QHNote &, const QString &path, const QHFileFrontMatter &, const QByteArray &data,
        QHModelContext &context)>
        fillRow;
    // A note without a front-matter block (or with one that never closes) is read whole as its
    // body and written back as its body alone, every unchanged line with its own bytes; by default
    // such a note is passed over as unreadable.
    bool readsNotesWithoutBlock = false;
};

Outcome rewrite(QHRewriteJournal &journal, const Collection &collection, const QList<Target> &targets,
    const Edit &edit, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const Options &options = {});

// Puts back the journal's files, the last written first; with `inMemory` also the notes changed in
// their open documents (key-wise), as recovery does.
QHNoteWriteReport putBack(QHRewriteJournal &journal, const Collection &collection, bool inMemory,
    const QHPropertyRewriter::ProgressReporter &progress, const Options &options = {});

} // namespace QHRewriteFiles
