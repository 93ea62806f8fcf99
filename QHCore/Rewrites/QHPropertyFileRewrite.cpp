/*
 * Selects the notes that a property change affects and supplies the edit that changes them, then
 * hands both to the general file rewrite. Selection tries the change on the properties stored in
 * the index; the edit applies it again to what the file really holds. Open notes are left out at
 * both steps.
 */
#include "QHPropertyFileRewrite.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"

#include <QDir>
#include <QFileInfo>

namespace QHPropertyFileRewrite {

QList<QHRewriteFiles::Target> targets(const Change &change, const QSet<QUuid> &skipping,
    const QHRewriteFiles::Collection &collection, QStringList *openTitles)
{
    QList<QHRewriteFiles::Target> found;
    QSet<QString> indexedTrash;
    QList<std::shared_ptr<QHNote>> rows;
    try {
        rows = QHModelContainer::shared().newContext(collection.id)->fetch<QHNote>();
    } catch (const std::exception &) {
        // A failed fetch leaves fewer notes to change.
    }
    QStringList titles;
    for (const auto &row : rows) {
        const auto url = row->fileURL();
        if (!url)
            continue;
        const QFileInfo info(*url);
        // Noted before the change is tried, so that a trash file the index knows but the change
        // does not touch is not added again below.
        if (info.dir().dirName() == QStringLiteral(".trash"))
            indexedTrash.insert(info.fileName());
        const QMap<QString, QString> properties = row->userProperties();
        // A trial run: a note whose stored properties come out the same is not a target.
        if (change.apply(properties) == properties)
            continue;
        // Tested after the trial run, so openTitles gets only the open notes that the change would
        // alter.
        if (skipping.contains(row->id())) {
            if (openTitles)
                openTitles->append(row->title());
            continue;
        }
        found.append({ row->id(), row->title(), *url });
        titles.append(row->title());
    }
    // Taken before the trash files are added, so the log can tell the two groups apart.
    const qsizetype indexed = found.size();
    const QDir trash(collection.trashFolder());
    for (const QString &name : trash.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (QFileInfo(name).suffix() != QStringLiteral("md") || indexedTrash.contains(name))
            continue;
        // Without an id the rewrite takes the one in the file. Whether the change applies is
        // decided when the file is read.
        found.append({ std::nullopt, QHNoteFilename::displayName(name), trash.filePath(name) });
    }
    qCInfo(qhPropertyRewriteLog(),
        "rewrite %s: %lld notes in the cache, %lld to write [%s], open so skipped [%s], %lld Trash files not in the "
        "cache to check",
        qUtf8Printable(change.description), qlonglong(rows.size()), qlonglong(indexed),
        qUtf8Printable(titles.mid(0, 50).join(QStringLiteral(", "))),
        qUtf8Printable(openTitles ? openTitles->join(QStringLiteral(", ")) : QString()),
        qlonglong(found.size() - indexed));
    return found;
}

QHRewriteFiles::Edit edit(const Change &change, const QSet<QUuid> &skipping)
{
    // Both values are captured by copy, so the edit may outlive the arguments of this call.
    return [change, skipping](const QString &url, const QHFileFrontMatter::Document &document)
               -> std::optional<QHRewriteFiles::NoteEdit> {
        // The id in the file is checked too, since a trash file the index does not list had no id
        // to compare during selection.
        if (skipping.contains(document.frontMatter.id))
            return std::nullopt;
        const QMap<QString, QString> after = change.apply(document.frontMatter.userProperties);
        const auto written = QHPropertyRewriter::record(change.keys, document.frontMatter.userProperties, after,
            document.frontMatter.id, QHNoteFilename::displayName(url), url);
        // No record means nothing to write, and the file is left as it is.
        if (!written)
            return std::nullopt;
        QHRewriteFiles::NoteEdit result { document.frontMatter, document.body, written };
        result.frontMatter.userProperties = after;
        result.frontMatter.title = QHNoteFilename::displayName(url);
        return result;
    };
}

QHRewriteFiles::Outcome rewriteFiles(QHRewriteJournal &journal, const QHRewriteFiles::Collection &collection,
    const Change &change, const QSet<QUuid> &skipping, const QHPropertyRewriter::Cancellation *cancellation,
    const QHPropertyRewriter::ProgressReporter &progress, const QHRewriteFiles::Options &options)
{
    return QHRewriteFiles::rewrite(
        journal, collection, targets(change, skipping, collection), edit(change, skipping), cancellation, progress, options);
}

} // namespace QHPropertyFileRewrite
