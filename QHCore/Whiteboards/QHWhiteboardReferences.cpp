/*
 * Counts the attachments that boards use and carries renames of notes, attachments and boards into
 * the boards that mention them. Each rename is queued as one job on QHWhiteboardIO, which passes
 * the matching pure following function to rewriteBoards; that lists the folder and gives each
 * board to rewriteBoard to read, transform and write. Counting and attachment renames both go
 * through attachmentName, so they agree on what a card shows.
 */
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include "QHPlatform/QHError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::optional<QByteArray> plainRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Callers dereference node.file right after this test, so it checks for the value as well as the
// type.
bool isFileCard(const QHCanvasNode &node)
{
    return node.type == QStringLiteral("file") && node.file.has_value();
}

// Rewrites one board: only over the bytes the transform saw, again from a fresh read when
// another writer got there first.
void rewriteBoard(const QString &path, const QString &folder, const QHWhiteboardReferences::Transform &transform)
{
    // The limit keeps a board that others write constantly from holding up the queue: a fourth
    // changedOnDisk ends the loop and reaches the warning below.
    constexpr int attempts = 4;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const std::optional<QByteArray> bytes = plainRead(path);
        if (!bytes)
            return;
        QHCanvasDocument document;
        try {
            document = QHCanvasDocument::decode(*bytes);
        } catch (const QHCanvasDecodeError &) {
            return;
        }
        const QHCanvasDocument changed = transform(document);
        // This also ends a retry when the other writer's version already needs no change.
        if (changed == document)
            return;
        try {
            QHFileWrite::ensureLandsInside(path, folder);
            QHFileWrite::atomicallyIfUnchanged(changed.encoded(), path, QHFileFrontMatter::computeRawDigest(*bytes));
            return;
        } catch (const QHSyncError &error) {
            // Only changedOnDisk goes round again, with new bytes and a new call of the transform,
            // so a transform must depend on nothing but its argument. Other errors leave the loop
            // and are logged.
            if (error.errorCase() != QHSyncError::Case::changedOnDisk)
                break;
        } catch (const QHError &) {
            break;
        }
    }
    qCWarning(qhWhiteboardLog).noquote() << "whiteboard.references — not rewritten:" << QFileInfo(path).fileName();
}

} // namespace

QString QHWhiteboardReferences::attachmentName(const QString &file)
{
    if (file.startsWith(QLatin1String("http://")) || file.startsWith(QLatin1String("https://")))
        return file;
    QString name = file;
    if (name.startsWith(QLatin1String("quillhive-asset:///")))
        name = name.mid(19);
    for (const QLatin1String prefix : { QLatin1String("./attachments/"), QLatin1String(".attachments/"), QLatin1String("attachments/") }) {
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    }
    return name;
}

QSet<QString> QHWhiteboardReferences::attachmentNames(const QHCanvasDocument &document)
{
    QSet<QString> names;
    for (const QHCanvasNode &node : document.nodes) {
        // isFileCard has to come first, because the last test dereferences node.file.
        if (!isFileCard(node) || node.isNoteCard() || QFileInfo(*node.file).suffix().toLower() == QHWhiteboardStore::fileExtension)
            continue;
        names.insert(attachmentName(*node.file));
    }
    return names;
}

QHWhiteboardReferences::Scan QHWhiteboardReferences::scanBoards(const QString &folder)
{
    Scan scan;
    for (const QHWhiteboardFile &board : QHWhiteboardStore::list(folder)) {
        const QString path = board.path();
        if (!QHFileAvailability::isAtItsPlace(path)) {
            ++scan.unreadBoards;
            continue;
        }
        // The board is not read in this pass: its download is started and it counts as unread, so
        // a later scan can include it.
        if (!QHFileAvailability::isSafeToReadNow(path)) {
            QHFileAvailability::startDownloading(path);
            ++scan.unreadBoards;
            continue;
        }
        const std::optional<QByteArray> bytes = plainRead(path);
        QHCanvasDocument document;
        try {
            // Throwing here sends a failed read down the same path as bytes that do not decode:
            // one more unread board.
            if (!bytes)
                throw QHCanvasDecodeError(QHCanvasDecodeError::Case::notJSON, "unreadable");
            document = QHCanvasDocument::decode(*bytes);
        } catch (const QHCanvasDecodeError &) {
            ++scan.unreadBoards;
            continue;
        }
        // The names come as a set, so several cards with the same attachment add one use and one
        // list entry for this board.
        for (const QString &name : attachmentNames(document)) {
            scan.counts[name] += 1;
            scan.boards[name].append(board);
        }
    }
    return scan;
}

QMap<QString, int> QHWhiteboardReferences::addingBoards(const Scan &scan, QMap<QString, int> counts, const QStringList &among)
{
    for (auto it = scan.counts.cbegin(); it != scan.counts.cend(); ++it)
        counts[it.key()] += it.value();
    // An unread board might use any of the listed names, so none of them may look unused. With
    // a.png at 2, b.png at 0 and one unread board, a.png stays at 2 and b.png becomes 1. This runs
    // after the addition, so the floor adds nothing to names that already have uses.
    if (scan.unreadBoards > 0) {
        for (const QString &name : among)
            counts[name] = std::max(counts.value(name), 1);
    }
    return counts;
}

void QHWhiteboardReferences::rewriteBoards(const QString &folder, const Transform &transform)
{
    for (const QHWhiteboardFile &board : QHWhiteboardStore::list(folder))
        rewriteBoard(board.path(), folder, transform);
}

QString QHWhiteboardReferences::renamingLinks(QString text, const QString &oldName, const QString &newName)
{
    const QString open = QStringLiteral("[[");
    // The character after the name is part of the match, so renaming Plan leaves "[[Plan B]]"
    // alone. In "[[plan#Goals|see]]" the "#" pass replaces only the name and keeps the heading and
    // the label.
    for (const QChar close : { u']', u'|', u'#' }) {
        const QString tail = close == u']' ? QStringLiteral("]]") : QString(close);
        text.replace(open + oldName + tail, open + newName + tail, Qt::CaseInsensitive);
    }
    return text;
}

QHCanvasDocument QHWhiteboardReferences::followingNote(const QHCanvasDocument &document, const QString &oldTitle, const QString &newTitle)
{
    QHCanvasDocument result = document;
    const QString oldFile = oldTitle + QStringLiteral(".md");
    for (QHCanvasNode &node : result.nodes) {
        // The file is compared with the title plus ".md", while links in text cards carry the bare
        // title; a card takes one branch or the other.
        if (isFileCard(node) && node.file->compare(oldFile, Qt::CaseInsensitive) == 0)
            node.file = newTitle + QStringLiteral(".md");
        else if (node.type == QStringLiteral("text") && node.text)
            node.text = renamingLinks(*node.text, oldTitle, newTitle);
    }
    return result;
}

QHCanvasDocument QHWhiteboardReferences::followingAttachment(
    const QHCanvasDocument &document, const QString &oldName, const QString &newName)
{
    QHCanvasDocument result = document;
    for (QHCanvasNode &node : result.nodes) {
        // Cutting the old name off the end keeps whatever prefix the card had: for
        // ".attachments/a.png" renamed to b.png, 5 characters go and ".attachments/b.png" results.
        // The comparison is case-sensitive, unlike those for notes and boards.
        if (isFileCard(node) && attachmentName(*node.file) == oldName)
            node.file = node.file->chopped(oldName.size()) + newName;
    }
    return result;
}

QHCanvasDocument QHWhiteboardReferences::followingBoard(
    const QHCanvasDocument &document, const QString &oldFile, const QString &newFile, bool bareNames)
{
    // Only the last extension is dropped: "Q1.plan.canvas" gives "Q1.plan".
    const QString oldBase = QFileInfo(oldFile).completeBaseName();
    const QString newBase = QFileInfo(newFile).completeBaseName();
    QHCanvasDocument result = document;
    for (QHCanvasNode &node : result.nodes) {
        if (node.type == QStringLiteral("text") && node.text) {
            QString text = renamingLinks(*node.text, oldFile, newFile);
            // Links with the full file name always follow the board; links without the extension
            // follow only when the caller has established that they do not mean a note.
            if (bareNames)
                text = renamingLinks(text, oldBase, newBase);
            node.text = text;
        } else if (isFileCard(node) && node.file->compare(oldFile, Qt::CaseInsensitive) == 0) {
            node.file = newFile;
        }
    }
    return result;
}

void QHWhiteboardReferences::noteRenamed(const QString &oldTitle, const QString &newTitle, const QString &folder)
{
    if (oldTitle == newTitle)
        return;
    // The strings are captured by value because the job outlives this call. The inner lambda may
    // capture by reference, since rewriteBoards is done with it before the job ends.
    QHWhiteboardIO::shared().enqueue([oldTitle, newTitle, folder] {
        rewriteBoards(folder, [&](const QHCanvasDocument &document) { return followingNote(document, oldTitle, newTitle); });
    });
}

void QHWhiteboardReferences::attachmentRenamed(const QString &oldName, const QString &newName, const QString &folder)
{
    // The test is exact, so a rename that changes only the case still goes through.
    if (oldName == newName)
        return;
    QHWhiteboardIO::shared().enqueue([oldName, newName, folder] {
        rewriteBoards(folder, [&](const QHCanvasDocument &document) { return followingAttachment(document, oldName, newName); });
    });
}

void QHWhiteboardReferences::boardRenamed(const QString &oldFile, const QString &newFile, const QString &folder)
{
    if (oldFile == newFile)
        return;
    // The check for a note of the same name is made inside the job, so the caller does not wait
    // for the disk and the answer reflects the folder when the rewrite runs.
    QHWhiteboardIO::shared().enqueue([oldFile, newFile, folder] {
        // A bare [[Plan]] is a note's link while a note Plan.md is there.
        const bool bareNames = !QHFileAvailability::isAtItsPlace(
            QDir(folder).filePath(QFileInfo(oldFile).completeBaseName() + QStringLiteral(".md")));
        rewriteBoards(folder, [&](const QHCanvasDocument &document) {
            return followingBoard(document, oldFile, newFile, bareNames);
        });
    });
}
