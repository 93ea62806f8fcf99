// The links to a note follow its new title: "[[old title]]" becomes "[[new title]]" in the open
// notes' editors, in the other notes' files and in the index's link rows; a link's heading and
// alias stay ("[[old title#Goals|the goals]]" becomes "[[new title#Goals|the goals]]").

#include "QHDocument.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHUndoManager.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHEditorModel.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Where the body of a note text begins: behind the line that closes a front matter opened by the
// first line, the line breaks being LF or CR LF; 0 when there is none.
qsizetype bodyStart(const QString &text)
{
    // Holds the length of the opening line, 4 for "---" with LF and 5 with CR LF, so that the
    // search below knows where that line ends.
    qsizetype opened = 0;
    if (text.startsWith(QStringLiteral("---\n")))
        opened = 4;
    else if (text.startsWith(QStringLiteral("---\r\n")))
        opened = 5;
    else
        return 0;
    // Starting one character back, on the line feed that ends the opening line, also finds the
    // close of an empty block: in "---\n---\n" the match is at 3, `end` is 7 and the body begins
    // at 8.
    for (qsizetype at = text.indexOf(QStringLiteral("\n---"), opened - 1); at >= 0;
         at = text.indexOf(QStringLiteral("\n---"), at + 1)) {
        const qsizetype end = at + 4;
        // The dashes must be the whole line: "----" or "--- x" passes neither test, and the search
        // goes on.
        if (text.mid(end, 1) == u"\n")
            return end + 1;
        if (text.mid(end, 2) == u"\r\n")
            return end + 2;
    }
    return 0;
}

// Whether a note's bytes may hold a link to the title, ignoring case: only where a link opens is
// a piece decoded and its start compared, after the spaces a target may begin with, so that the
// scan of a folder neither decodes nor case-folds whole notes. Three bytes at most make one UTF-16
// unit, so the piece always covers the title's length; the rewrite then reads the links exactly.
bool mayLinkTo(const QByteArray &bytes, const QString &title)
{
    // Advancing by one character rather than two also tries the second "[[" inside "[[[".
    for (qsizetype at = bytes.indexOf("[["); at >= 0; at = bytes.indexOf("[[", at + 1)) {
        qsizetype start = at + 2;
        while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t'))
            ++start;
        // For a title of 4 units at most 12 bytes are read, fewer near the end of the array, which
        // the minimum keeps from being overrun.
        const QString piece
            = QString::fromUtf8(bytes.constData() + start, std::min(3 * title.size(), bytes.size() - start));
        // A matching start is enough here: with the title "Plan", "[[Plan B]]" passes too. That
        // costs one needless decoding, since `wikiLinkRanges` later compares the whole target.
        if (QStringView(piece).left(title.size()).compare(title, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Guards the future in `lastRenamePass`, which is handed out by reference and so must be read or
// replaced only while this lock is held.
QMutex &renamePassLock()
{
    static QMutex lock;
    return lock;
}

QFuture<void> &lastRenamePass()
{
    static QFuture<void> pass;
    return pass;
}

} // namespace

// The ranges count from the start of the text passed in and cover the target alone, which is why
// heading and alias survive a replacement. Callers replace from the last range to the first.
QList<QHRange> QHDocument::wikiLinkRanges(const QString &text, const QString &title)
{
    // The targets are compared as texts: a title is never a pattern, whatever characters it holds.
    QList<QHRange> ranges;
    if (title.isEmpty() || !text.contains(QStringLiteral("[[")))
        return ranges;
    for (const QHWikiLink::Found &found : QHWikiLink::findAll(text)) {
        if (found.link.target.compare(title, Qt::CaseInsensitive) == 0)
            ranges.append(found.targetInText());
    }
    return ranges;
}

std::optional<QUuid> QHDocument::noteIDInFrontMatterOf(const QString &text)
{
    if (!text.startsWith(QStringLiteral("---\n")) && !text.startsWith(QStringLiteral("---\r\n")))
        return std::nullopt;
    // Looks at the first 500 characters only, so an id further down is not found.
    QStringList pieces = text.left(500).split(u'\n');
    if (pieces.size() > 21) {
        pieces[20] = pieces.mid(20).join(u'\n');
        pieces.resize(21);
    }
    pieces.removeAll(QString());
    // Piece 0 is the opening "---"; starting there would end the loop at once.
    for (qsizetype n = 1; n < pieces.size(); ++n) {
        QString piece = pieces[n];
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        // The block closes here, so an "id:" line in the body is not taken for the note's own.
        if (piece == u"---")
            return std::nullopt;
        if (piece.startsWith(QStringLiteral("id:")))
            return QHUuidText::parse(piece.mid(3).trimmed());
    }
    return std::nullopt;
}

// Asks the view before the text changes, with one copy of the replacement for each range. After a
// true answer the caller makes the edit and then calls `didChangeText`.
bool QHDocument::canChangeText(QHEditorModelView *view, const QList<QHRange> &ranges, const QString &replacement)
{
    if (!view || !view->allowsUndo())
        return false;
    return view->shouldChangeTextInRanges(ranges, QStringList(ranges.size(), replacement));
}

// A failed write is swallowed, so that one file that cannot be written does not stop the rename
// pass from reaching the others.
void QHDocument::writeTextAtomically(const QString &text, const QString &path)
{
    try {
        QHFileWrite::atomically(text.toUtf8(), path);
    } catch (const QHError &) {
    }
}

// True means the editor's text was changed; `propagateRename` then leaves the note's file to the
// document's own save. False leaves the file open to the background pass.
bool QHDocument::rewriteLinksInOpenDocument(
    QHTextStorage &storage, QHDocument &document, const QString &oldTitle, const QString &newTitle)
{
    const QList<QHRange> ranges = wikiLinkRanges(storage.string(), oldTitle);
    if (ranges.isEmpty())
        return false;
    QHEditorModelView *view = document.editorModel ? document.editorModel->firstTextView() : nullptr;
    // Ends the current run of typing, so that undoing the rename does not also take back what was
    // typed just before it.
    if (view)
        view->breakUndoCoalescing();
    const bool registered = canChangeText(view, ranges, newTitle);
    storage.beginEditing();
    // Going backwards keeps the remaining ranges valid when the titles differ in length: in
    // "[[Old]] [[Old]]" the targets are at 2 and 10, and replacing the one at 10 first leaves 2
    // correct.
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range)
        storage.replaceCharacters(*range, newTitle);
    storage.endEditing();
    // Without a registered change, older undo steps would still refer to positions in the text
    // before the rename, so the undo stack is emptied instead.
    if (registered)
        view->didChangeText();
    else
        document.undoManager()->removeAllActions();
    document.updateChangeCount(ChangeType::done);
    return true;
}

void QHDocument::rewriteLinksInFile(const QString &path, const QString &oldTitle, const QString &newTitle)
{
    // Read and written under one coordinated write, so that no other writer of ours lands between.
    QHFileCoordinator::coordinateWriting(path, [&](const QString &writePath) {
        // Stays empty when the file cannot be read or decoded, and the file is then left
        // untouched.
        std::optional<QString> text;
        try {
            text = QHNoteFileText::decode(QHRegularFile::readAll(writePath));
        } catch (const QHSystemError &) {
        }
        if (!text)
            return;
        // Links are sought in the body only; the front matter is put back unchanged in front of
        // it, and the ranges count from the body's start, not the file's.
        const qsizetype start = bodyStart(*text);
        QString body = text->mid(start);
        const QList<QHRange> ranges = wikiLinkRanges(body, oldTitle);
        if (ranges.isEmpty())
            return;
        for (auto range = ranges.crbegin(); range != ranges.crend(); ++range)
            body.replace(range->location, range->length, newTitle);
        writeTextAtomically(text->left(start) + body, writePath);
    });
}

// Lists the folder itself without its subfolders; "Plan.MD" counts, ".plan.md" does not, and a
// folder that does not exist gives an empty list.
QStringList QHDocument::markdownFiles(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    if (!dir.exists())
        return files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        if (name.startsWith(u'.') || QFileInfo(name).suffix().toLower() != u"md")
            continue;
        files.append(dir.filePath(name));
    }
    return files;
}

void QHDocument::retargetBackLinks(const QUuid &noteID, const QString &oldTitle, const QString &newTitle)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHBackLink> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("targetNoteID"), noteID);
        const QList<std::shared_ptr<QHBackLink>> rows = context->fetch(descriptor);
        if (rows.isEmpty())
            return;
        // Rows are selected by the note's id, but only those still naming the old title are
        // changed; a row that refers to the note by another text keeps it.
        for (const std::shared_ptr<QHBackLink> &row : rows)
            if (row->targetNoteReference().compare(oldTitle, Qt::CaseInsensitive) == 0)
                row->setTargetNoteReference(newTitle);
        context->save();
    } catch (const QHError &) {
    }
}

// Returns a copy of the future for the pass started last. A newer rename replaces it without
// waiting, so an earlier pass may still be running when this one is finished.
QFuture<void> QHDocument::renamePass()
{
    QMutexLocker locker(&renamePassLock());
    return lastRenamePass();
}

// Open notes are rewritten first, on the calling thread; their ids then tell the background pass
// which files to leave alone. The link rows are retargeted last, after the files.
void QHDocument::propagateRename(const QString &oldTitle, const QString &newTitle, const QUuid &noteID)
{
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    if (const auto &whiteboards = QHDocumentServices::shared().whiteboardNoteRenamed)
        whiteboards(oldTitle, newTitle, folder);

    QSet<QUuid> sourceIDs;
    QList<std::pair<QUuid, QString>> sourceFiles;
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHBackLink> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("targetNoteID"), noteID);
        for (const std::shared_ptr<QHBackLink> &row : context->fetch(descriptor)) {
            const std::shared_ptr<QHNote> source = row->note();
            // A note with several links to the renamed one has several rows but is listed once.
            if (!source || sourceIDs.contains(source->id()))
                continue;
            sourceIDs.insert(source->id());
            if (const std::optional<QString> file = source->fileURL())
                sourceFiles.append({ source->id(), *file });
        }
    } catch (const QHError &) {
    }

    QSet<QUuid> updatedIDs;
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *open : controller->documents()) {
            auto *document = qobject_cast<QHDocument *>(open);
            if (!document || document->isExternalBike || document->isExternalPlain || !document->noteID
                || !document->editorModel)
                continue;
            QHTextStorage *storage = document->editorModel->textStorage();
            if (!storage)
                continue;
            // The editor may hold a link the index has no row for yet, so its text is checked as
            // well as the rows.
            const bool linked = !wikiLinkRanges(storage->string(), oldTitle).isEmpty();
            if ((sourceIDs.contains(*document->noteID) || linked)
                && rewriteLinksInOpenDocument(*storage, *document, oldTitle, newTitle))
                updatedIDs.insert(*document->noteID);
        }
    }
    sourceFiles.removeIf([&](const auto &entry) { return updatedIDs.contains(entry.first); });

    QThreadPool *pool = QThreadPool::globalInstance();
    // The pass works on copies of the lists and titles, so it does not depend on this call's
    // locals or touch the open documents.
    QFuture<void> pass = QtConcurrent::run(pool, [sourceFiles, updatedIDs, oldTitle, newTitle, folder, noteID] {
        // The pass runs beside the user's work, at a low priority.
        QThread::currentThread()->setPriority(QThread::LowPriority);
        // The thread belongs to the shared pool and will run other work, so its priority must be
        // restored however the pass ends.
        const auto normalAgain = qScopeGuard([] { QThread::currentThread()->setPriority(QThread::NormalPriority); });
        const QString collectionFolder = QHPath::standardized(folder);
        QSet<QString> done;
        for (const auto &[id, file] : sourceFiles) {
            done.insert(QHPath::standardized(file));
            // A note reached through a link never changes a file outside the collection.
            if (QHFileWrite::landsInside(file, collectionFolder))
                rewriteLinksInFile(file, oldTitle, newTitle);
        }
        // Finds links in files that the index named no row for; those already handled above are
        // skipped by their standardized path.
        for (const QString &file : markdownFiles(folder)) {
            if (done.contains(QHPath::standardized(file)))
                continue;
            QByteArray bytes;
            try {
                bytes = QHRegularFile::readAll(file);
            } catch (const QHSystemError &) {
                continue;
            }
            if (!mayLinkTo(bytes, oldTitle))
                continue;
            const std::optional<QString> text = QHNoteFileText::decode(bytes);
            if (!text)
                continue;
            // The file of a note just rewritten in its editor is recognized by its id; writing it
            // here would compete with that document's save.
            if (const std::optional<QUuid> id = noteIDInFrontMatterOf(*text); id && updatedIDs.contains(*id))
                continue;
            if (QHFileWrite::landsInside(file, collectionFolder))
                rewriteLinksInFile(file, oldTitle, newTitle);
        }
        retargetBackLinks(noteID, oldTitle, newTitle);
    });
    QMutexLocker locker(&renamePassLock());
    lastRenamePass() = pass;
}
