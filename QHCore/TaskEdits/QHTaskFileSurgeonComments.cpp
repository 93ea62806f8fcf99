// Task comments in note files: the quoted lines under a task line, read and changed.

#include "QHTaskFileSurgeon.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHPlatform/QHUnicode.h"

namespace {

using Surgeon = QHTaskFileSurgeon;

// A comment's text as it is written: trimmed, on one line.
QString writtenText(const QString &text)
{
    // Trimming comes first, so white space and line breaks at the ends are gone before oneLine
    // deals with those inside. Text of only white space leaves nothing, which is the case
    // addComment checks for.
    return QHTaskFileMap::oneLine(QHUnicode::trimmedWhitespaceAndNewlines(text));
}

// The comments are the rows' detail, which follows when the index reads the note's tasks again;
// open views are told the task's comments as they now stand.
Surgeon::Edit commentEdit(
    const QUuid &taskID, qint64 fallbackParagraphIndex, std::function<bool(QHTaskFileMap &, qsizetype)> change)
{
    return { taskID, fallbackParagraphIndex,
        [change](QHTaskFileMap &map, qsizetype line) {
            // A false answer means the map was left as it was, so the edit reports no change and
            // no live comments.
            if (!change(map, line))
                return Surgeon::Change::unchanged();
            // The comments are read back from the changed map rather than built from the argument:
            // a change to one comment must still tell the views the task's whole list.
            Surgeon::Change changed = Surgeon::Change::changed();
            changed.liveComments = map.comments(line);
            return changed;
        },
        {}, true, std::nullopt };
}

// Offset and text are captured by value because the change runs later, after the caller's own
// variables may be gone.
Surgeon::Edit setOneEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, qsizetype offset, const QString &text)
{
    return commentEdit(taskID, fallbackParagraphIndex,
        [offset, text](QHTaskFileMap &map, qsizetype line) { return map.setComment(line, offset, text); });
}

Surgeon::Edit addEdit(const QUuid &taskID, qint64 fallbackParagraphIndex, const QString &text)
{
    // Adding has no unchanged outcome, hence the fixed true. Blank text therefore has to be
    // stopped before this edit is made, as both addComment overloads do.
    return commentEdit(taskID, fallbackParagraphIndex, [text](QHTaskFileMap &map, qsizetype line) {
        map.addComment(line, text);
        return true;
    });
}

} // namespace

// The whole list goes over in one edit, so all of the task's comments change together or not at
// all.
void QHTaskFileSurgeon::setComments(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, const QStringList &lines, Completion done)
{
    editNote(noteID,
        commentEdit(taskID, fallbackParagraphIndex,
            [lines](QHTaskFileMap &map, qsizetype line) { return map.setComments(line, lines); }),
        std::move(done));
}

// Unlike addComment, this does not stop at blank text: the empty string is passed on, and the
// map's setComment decides what it means for the comment at that offset.
void QHTaskFileSurgeon::setComment(const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex,
    qsizetype commentOffset, const QString &newText, Completion done)
{
    edit(path, setOneEdit(taskID, fallbackParagraphIndex, commentOffset, writtenText(newText)), std::move(done));
}

void QHTaskFileSurgeon::setComment(const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex,
    qsizetype commentOffset, const QString &newText, Completion done)
{
    editNote(noteID, setOneEdit(taskID, fallbackParagraphIndex, commentOffset, writtenText(newText)), std::move(done));
}

void QHTaskFileSurgeon::addComment(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, const QString &text, Completion done)
{
    const QString written = writtenText(text);
    // With nothing to write, the call ends through skip before an edit is queued, and done goes
    // with it.
    if (written.isEmpty()) {
        skip(done);
        return;
    }
    edit(path, addEdit(taskID, fallbackParagraphIndex, written), std::move(done));
}

void QHTaskFileSurgeon::addComment(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, const QString &text, Completion done)
{
    // The check is made before the note is looked up, so blank text does not depend on whether the
    // note can be found.
    const QString written = writtenText(text);
    if (written.isEmpty()) {
        skip(done);
        return;
    }
    editNote(noteID, addEdit(taskID, fallbackParagraphIndex, written), std::move(done));
}

void QHTaskFileSurgeon::commentLinesPreservingIndent(
    const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex, CommentLines done)
{
    readMap(path, true, [taskID, fallbackParagraphIndex, done](const std::optional<FileMap> &map) {
        // None stands for two cases, a file that could not be read and a task line that was not
        // found. A task that is there but has no comments gets a value instead, so callers can
        // tell these apart.
        const std::optional<qsizetype> line = map ? map->taskLine(taskID, fallbackParagraphIndex) : std::nullopt;
        done(line ? std::optional(map->commentLinesPreservingIndent(*line)) : std::nullopt);
    });
}

void QHTaskFileSurgeon::commentLinesPreservingIndent(
    const QUuid &noteID, const QUuid &taskID, qint64 fallbackParagraphIndex, CommentLines done)
{
    resolveNote(noteID, std::nullopt, [taskID, fallbackParagraphIndex, done](const std::optional<QString> &path) {
        if (path) {
            commentLinesPreservingIndent(*path, taskID, fallbackParagraphIndex, done);
            return;
        }
        // The reason is set before done is called, so a callback that asks for the last failure
        // reads this one.
        setLastFailureReason(QHNoteWriteReport::notWrittenReason);
        done(std::nullopt);
    });
}

void QHTaskFileSurgeon::commentMap(const QString &path, CommentMap done)
{
    // A file that cannot be read gives an empty hash, the same answer as a file whose tasks have
    // no comments.
    readMap(path, false, [done](const std::optional<FileMap> &map) {
        QHash<QUuid, QStringList> comments;
        if (map) {
            for (const FileMap::Entry &entry : map->entries()) {
                const qsizetype line = map->bodyStart() + entry.index;
                // An entry can point at a line that is no longer its task, for instance after the
                // text was changed elsewhere. An index that is negative, past the end or on
                // another kind of line is passed over.
                if (entry.index < 0 || line >= map->lineCount() || !QHFileFrontMatter::isTaskLine(map->line(line)))
                    continue;
                const QStringList texts = map->comments(line);
                if (!texts.isEmpty())
                    comments.insert(entry.id, texts);
            }
        }
        done(comments);
    });
}

void QHTaskFileSurgeon::comments(
    const QUuid &noteID, const QUuid &taskID, std::function<void(const QStringList &)> done)
{
    resolveNote(noteID, std::nullopt, [taskID, done](const std::optional<QString> &path) {
        if (!path) {
            setLastFailureReason(QHNoteWriteReport::notWrittenReason);
            done({});
            return;
        }
        // The comments of the whole file are gathered and one task's picked out. An ID that is not
        // in the hash gives an empty list, just like a task without comments.
        commentMap(*path, [taskID, done](const QHash<QUuid, QStringList> &comments) { done(comments.value(taskID)); });
    });
}
