#pragma once
// One note file while a task edit changes it: its lines, where the body starts, and the front
// matter's task bookkeeping ("qh-tasks:", "qh-folded:", "qh-task-dates:") that ties tasks to body
// lines. Every line the map does not rewrite goes back to the file exactly as it was read.
//
// The map splits the text at "\n" only. A line's own "\r" before its "\n" is kept apart from its
// text, so that a file with CR LF ends reads the same as one with LF ends (its fences are fences,
// its "qh-" values carry no "\r") and every line keeps its end when the text is made again; a
// line added here takes the end most of the file's lines have (CR LF or LF).
//
// The edits change the map through these operations only, so that the entries and folded lines
// keep pointing at the same text: line(), setLine(), insertLine(), removeLines(). A map is a plain
// value with no I/O and no clock: it may be built and changed on any thread.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QHCalendar;

class QHTaskFileMap {
public:
    // One task entry of the "qh-tasks:" line; `index` counts body lines.
    struct Entry {
        qint64 index = 0;
        QUuid id;
        std::optional<QString> hash;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Always built, whatever the text holds.
    explicit QHTaskFileMap(const QString &text);

    // ---- Lines ----
    // The file's lines, each without its "\n" and without the "\r" before it.
    const QStringList &lines() const { return m_lines; }
    qsizetype lineCount() const { return m_lines.size(); }
    const QString &line(qsizetype index) const { return m_lines.at(index); }
    // Replaces the text of a line; its line end stays.
    void setLine(qsizetype index, const QString &text);
    // Inserts a line before the file line `at` (at lineCount() appends it) and moves the entries
    // and folded lines at or after it one down.
    void insertLine(qsizetype at, const QString &text);
    // Removes the file lines from `from` up to, not including, `to` and answers the ids of the
    // entries that pointed into them, in their order. Nothing happens (and nothing is answered)
    // for an empty range, one that starts in the front matter or one that runs past the end.
    QList<QUuid> removeLines(qsizetype from, qsizetype to);

    // ---- Body and front matter ----
    // The file line of body line 0: the first line after the closing fence that is not blank (the
    // note's reader leaves those blank lines out of the body), 0 without a front matter. Lines that
    // come or go below the fence may move it (the first body line removed leaves a blank line
    // above the next one): the entries and folded lines then count from where it is now.
    qsizetype bodyStart() const { return m_bodyStart; }
    bool hasFrontMatter() const { return m_closingFence.has_value(); }
    const QList<Entry> &entries() const { return m_entries; }
    // Adds an entry (and marks the front matter for rewriting); sortEntries() puts it in place.
    void appendEntry(const Entry &entry);
    void sortEntries();
    const QList<qint64> &foldedIndices() const { return m_foldedIndices; }
    // Folds the body line, when the front matter has a "qh-folded:" line to record it.
    void addFolded(qint64 index);
    // The note's id from its "id:" line.
    std::optional<QUuid> noteID() const { return m_noteID; }
    // File lines of the "qh-" lines as read.
    std::optional<qsizetype> qhTasksLine() const { return m_qhTasksLine; }
    std::optional<qsizetype> qhFoldedLine() const { return m_qhFoldedLine; }
    std::optional<qsizetype> qhTaskDatesLine() const { return m_qhTaskDatesLine; }
    QHTaskCreatedDates &taskDates() { return m_taskDates; }
    const QHTaskCreatedDates &taskDates() const { return m_taskDates; }
    // The entries as the front matter's task entries (paragraph index = body line).
    QList<QHFileFrontMatter::TaskEntry> frontMatterEntries() const;

    // The created days must be written again.
    void markTaskDatesDirty();
    // Task lines were added or removed: the index must read the note's tasks again.
    bool taskLinesChanged() const { return m_taskLinesChanged; }
    void markTaskLinesChanged() { m_taskLinesChanged = true; }

    // ---- Finding a task ----
    // The file line of the task: by its entry's line while that is a task line its hash (if any)
    // still matches, else by the hash alone; a task without an entry by the fallback body line
    // (-1 for none) when that is a task line. Lines inside fenced code are no task lines.
    std::optional<qsizetype> taskLine(const QUuid &taskID, qint64 fallbackParagraphIndex) const;
    // The run of comment lines ("> …" or ">") right after a file line.
    QList<qsizetype> commentLines(qsizetype after) const;

    // ---- Status edits ----
    // Sets the checkbox of a task line to a status (0 open, 1 in progress, 2 done, 3 cancelled),
    // adds or removes its "done:" stamp and closes a repeating task that gets done or cancelled.
    // False when the line does not change: no "[", a checkbox this does not know, the same status
    // or one outside 0 to 3.
    bool setStatus(qsizetype line, int status, const QDateTime &now, const QHCalendar &calendar);
    // Writes the closed occurrence of a repeating task on its line and the next occurrence after
    // its block, which gets an entry and today's created day in a note with a "qh-tasks:" line.
    // Nothing happens for a line that does not repeat.
    void closeRepeat(qsizetype line, const QDateTime &now, const QHCalendar &calendar);

    // ---- Text edits ----
    // The text as one line: line terminators at its ends go, and each one inside it (a CR LF pair
    // as one) becomes one space, so that it cannot split a task's line.
    static QString oneLine(const QString &text);
    // Puts the remainder after the line's indentation and marker ("- [ ] "), so the task keeps
    // its place and status, and gives the task's entry the new line's hash. False when the line
    // is too short to hold a marker or would not change.
    bool setRemainder(qsizetype line, const QString &remainder, const QUuid &taskID);

    // ---- Comments ----
    // The quoted lines right under a task (see commentLines()) are its comments. The text of one:
    // the line trimmed of spaces and tabs, without its "> " (a bare ">" is an empty text).
    static QString commentText(const QString &line);
    // The comment texts of the task on a file line.
    QStringList comments(qsizetype taskLine) const;
    // The same, each after as many tabs as its line has more leading tabs than the task's: the
    // form an editor shows and setComments() takes back.
    QStringList commentLinesPreservingIndent(qsizetype taskLine) const;
    // Replaces the task's comments by the lines, each nested by the depth of its own leading
    // white space (a tab or four spaces a level); blank lines at the end are dropped, blank ones
    // between others become ">". False only when the task had none and gets none.
    bool setComments(qsizetype taskLine, const QStringList &lines);
    // Replaces the text of the task's comment at the offset (0 the first), keeping the line's
    // indentation; an empty text removes the comment. False for an offset outside the comments
    // or a line that would not change.
    bool setComment(qsizetype taskLine, qsizetype offset, const QString &text);
    // Adds a comment after the task's last one, at the task line's indentation.
    void addComment(qsizetype taskLine, const QString &text);

    // ---- Deleting ----
    // Removes the task's line and everything under it (its block: the deeper lines and the
    // comments at its depth or deeper, up to a blank line) and answers the ids of the entries that
    // pointed into them.
    QList<QUuid> removeTask(qsizetype taskLine);

    // ---- Writing ----
    // Rewrites the "qh-" lines once entries, folds or dates changed; a "qh-tasks:" line (and a
    // "qh-task-dates:" line after it) is added to a front matter that has none once the note has
    // an entry. A note without a front matter is never given one.
    void rewriteFrontMatter();
    // The file's new text.
    QString text() const;

private:
    void readFrontMatter();
    // Where the body starts in the lines as they are now.
    qsizetype readBodyStart() const;
    // Moves the body's start there, and the entries and folded lines with it.
    void followBodyStart();

    QStringList m_lines;
    // Whether line i had a "\r" right before its "\n" (or at the very end of the text).
    QList<bool> m_carriageReturns;
    // The end lines added here take.
    bool m_newLinesTakeCarriageReturn = false;
    std::optional<qsizetype> m_closingFence;
    qsizetype m_bodyStart = 0;
    QList<Entry> m_entries;
    QList<qint64> m_foldedIndices;
    std::optional<qsizetype> m_qhTasksLine;
    std::optional<qsizetype> m_qhFoldedLine;
    std::optional<qsizetype> m_qhTaskDatesLine;
    QHTaskCreatedDates m_taskDates;
    bool m_taskDatesDirty = false;
    std::optional<QString> m_insertedTaskDatesLine;
    std::optional<QString> m_insertedTasksLine;
    std::optional<QUuid> m_noteID;
    bool m_frontMatterDirty = false;
    bool m_taskLinesChanged = false;
};
