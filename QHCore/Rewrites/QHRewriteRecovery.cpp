/*
 * Walks the journal folders left on disk, picks those of the given collection and undoes each run
 * whose state is not committed. The notes go back first, then the schema, and the journal folder
 * is removed last because it holds the original that the schema is restored from. The counts
 * gathered on the way become the lines of the alert.
 */
#include "QHRewriteRecovery.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHRegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace QHRewriteRecovery {

namespace {

QString canonical(const QString &path)
{
    // canonicalPath() is empty for a folder that does not exist; the cleaned path still lets two
    // spellings of it compare equal.
    const QString resolved = QDir(path).canonicalPath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// The schema goes back to its original while it still holds what the run made of it; a run
// killed before it recorded that puts back any change of it.
void putSchemaBack(const QHRewriteJournal &journal)
{
    const QHRewriteJournal::Schema &schema = journal.schema();
    // Stays empty when the schema can't be read, for example because there is none.
    std::optional<QString> current;
    try {
        current = QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(schema.path));
    } catch (const QHSystemError &) {
    }
    if (current == schema.beforeDigest)
        return;
    if (schema.afterDigest && current != schema.afterDigest)
        return;
    try {
        // Without a kept original there is nothing to write back, so going back means removing the
        // file.
        if (schema.original)
            QHFileWrite::atomically(
                QHRegularFile::readAll(journal.folder() + u'/' + *schema.original), schema.path);
        else if (current)
            QFile::remove(schema.path);
    } catch (const QHError &error) {
        // Logged and not thrown, so that the runs still to come are handled too.
        qCWarning(qhPropertyRewriteLog(), "rewrite recovery: schema not put back: %s",
            qUtf8Printable(error.errorDescription()));
    }
}

} // namespace

QList<Recovered> recover(const QHRewriteFiles::Collection &collection)
{
    QList<Recovered> recovered;
    const QDir folder(QHRewriteJournal::rewritesFolder());
    const QString root = canonical(collection.root);
    // entryList() returns a finished list, so removing folders inside the loop does not disturb
    // it.
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const auto journal = QHRewriteJournal::read(folder.filePath(name));
        if (!journal) {
            // A folder a kill left before its run.json was whole holds nothing that changed.
            if (!QFile::exists(folder.filePath(name) + QStringLiteral("/files.jsonl")))
                QDir(folder.filePath(name)).removeRecursively();
            // With a files.jsonl present the folder stays, but without a readable journal the run
            // can't be undone here.
            continue;
        }
        if (canonical(journal->collection()) != root)
            continue;
        if (journal->state() != QHRewriteJournal::State::committed) {
            const QHNoteWriteReport report = QHRewriteFiles::putBack(*journal, collection, true, {});
            putSchemaBack(*journal);
            recovered.append({ journal->title(), int(report.succeeded().size()), int(report.failures().size()) });
            qCInfo(qhPropertyRewriteLog(), "rewrite recovery: %s: %lld put back", qUtf8Printable(journal->title()),
                qlonglong(report.succeeded().size()));
        }
        journal->remove();
    }
    return recovered;
}

QString alertMessage()
{
    return QStringLiteral("Quillhive stopped while changing notes");
}

// A run titled "Rename" with 1 note put back and 2 failed reads: “Rename”: 1 note put back, 2
// couldn't be.
QString alertText(const QList<Recovered> &recovered)
{
    QStringList lines;
    for (const Recovered &run : recovered) {
        QString line = QStringLiteral("“%1”: %2 %3 put back").arg(run.title).arg(run.putBack)
                           .arg(run.putBack == 1 ? QStringLiteral("note") : QStringLiteral("notes"));
        if (run.failed > 0)
            line += QStringLiteral(", %1 couldn't be").arg(run.failed);
        lines.append(line + u'.');
    }
    return lines.join(u'\n') + QStringLiteral("\n\nThe notes are as they were before the change started.");
}

} // namespace QHRewriteRecovery
