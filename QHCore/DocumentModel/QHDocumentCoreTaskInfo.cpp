// The tasks of the open note as the editor's panels show them, and their identities: the note
// file keeps each task's id with its line number and a hash of its text, and a freshly loaded
// note's task rows take those ids back.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHCore/Tasks/QHTaskLine.h"

#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUuidText.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(qhTaskIdentityLog, "com.quillhive.TaskIdentity", QtInfoMsg)

namespace {

// The line after its indentation and its six-character marker, counted in user-perceived
// characters, without its line break.
QString taskWords(const QString &line)
{
    const qsizetype prefix = QHTaskLine::indentLength(line) + QHTaskLine::markerLength;
    // Below U+0300 nothing joins the character before it except a line feed after a carriage
    // return, so a plain prefix can be cut by units without a break iterator.
    bool plain = true;
    // The character just behind the prefix is checked as well, since a combining mark there would
    // belong to the prefix's last character.
    for (qsizetype i = 0; i <= prefix && i < line.size() && plain; ++i)
        plain = line.at(i).unicode() < 0x300 && line.at(i) != u'\r';
    // The slower way counts graphemes but still cuts by units, using the size of the part it
    // found. A line with one tab, an open box and "buy milk" leaves "buy milk".
    QString words = plain ? line.mid(prefix) : line.mid(QHUnicode::leftGraphemes(line, prefix).size());
    // The line feed goes first and the carriage return second, so a line ending in both loses
    // both.
    if (words.endsWith(u'\n'))
        words.chop(1);
    if (words.endsWith(u'\r'))
        words.chop(1);
    return words;
}

} // namespace

// Words are parted at spaces only, and a key must start its word. The number given to mid is the
// length of the key with its colon. When a key is repeated the last one wins: "priority:low
// priority:high" gives high.
QHDocumentCore::TaskMetadataValues QHDocumentCore::parseTaskMetadata(const QString &text)
{
    TaskMetadataValues values;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (word.startsWith(QStringLiteral("due:")))
            values.due = word.mid(4);
        else if (word.startsWith(QStringLiteral("done:")))
            values.done = word.mid(5);
        else if (word.startsWith(QStringLiteral("priority:")))
            values.priority = word.mid(9);
        else if (word.startsWith(QStringLiteral("scheduled:")))
            values.scheduled = word.mid(10);
    }
    return values;
}

// Joining with single spaces also closes up longer gaps, so "buy  milk priority:high" becomes "buy
// milk". The result is for display; positions in it do not match positions in the row.
QString QHDocumentCore::stripTaskMetadata(const QString &text)
{
    QStringList kept;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!word.startsWith(QStringLiteral("due:")) && !word.startsWith(QStringLiteral("done:"))
            && !word.startsWith(QStringLiteral("priority:")))
            kept.append(word);
    }
    return kept.join(u' ');
}

TaskDisplayInfo QHDocumentCore::taskInfo(const Paragraph &row, const QString &line, int paragraphIndex)
{
    const QString words = taskWords(line);
    // The values are read from the full words, before the stripped text is made, as stripping
    // takes the keys away.
    const TaskMetadataValues values = parseTaskMetadata(words);
    TaskDisplayInfo info;
    info.id = row.id;
    info.paragraphIndex = paragraphIndex;
    info.text = stripTaskMetadata(words);
    info.status = taskStatus(row.type).value_or(TaskStatus::notStarted);
    info.dueDate = values.due;
    info.doneDate = values.done;
    info.priority = values.priority;
    info.range = row.range;
    info.scheduledDate = values.scheduled;
    return info;
}

QList<TaskDisplayInfo> QHDocumentCore::collectTaskInfo() const
{
    QList<TaskDisplayInfo> tasks;
    if (m_paragraphs.isEmpty())
        return tasks;
    // The text is fetched once for all rows and cut by each row's range.
    const QString whole = text().string();
    const QHash<QUuid, qsizetype> sections = firstSectionsByID();
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (row.type.isTaskState())
            tasks.append(taskInfo(row, whole.mid(row.range.location, row.range.length), int(i)));
        if (!row.childrenAreFolded)
            continue;
        if (const auto section = sections.constFind(row.id); section != sections.cend()) {
            // Hidden rows are not in the storage, so their line comes from the text kept with
            // them. They follow their folded row directly, which keeps the tasks in the order of
            // the note.
            for (const Paragraph &hidden : m_foldedSections.at(*section).paragraphs()) {
                // A hidden task has no index in the cache and carries that of the row it is folded
                // under: with row 4 folded over two tasks, both get 4.
                if (hidden.type.isTaskState())
                    tasks.append(taskInfo(hidden, hidden.text.value_or(QString()), int(i)));
            }
        }
    }
    return tasks;
}

std::optional<TaskDisplayInfo> QHDocumentCore::taskDisplayInfo(const QUuid &paragraphID) const
{
    // Only rows now in the cache are searched, so a task inside a fold gives no value here, though
    // collectTaskInfo lists it.
    const std::optional<qsizetype> index = indexOfRow(paragraphID);
    if (!index)
        return std::nullopt;
    const Paragraph &row = m_paragraphs.at(*index);
    if (!row.type.isTaskState())
        return std::nullopt;
    return taskInfo(row, lineText(row), int(*index));
}

// Saved indices count the rows of the whole note, so they agree with cache indices only while
// nothing is folded or hoisted, as in a freshly loaded note.
void QHDocumentCore::restoreTaskIdentities(const QList<QHFileFrontMatter::TaskEntry> &from)
{
    if (from.isEmpty() || m_paragraphs.isEmpty())
        return;
    QList<QHFileFrontMatter::LiveTask> live;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        if (!row.type.isTaskState())
            continue;
        const QStringList candidates = QHFileFrontMatter::taskHashCandidates(row.text.value_or(QString()));
        // The first candidate is the task's main hash and the rest are alternatives to match by.
        // value(0) and mid(1) also cope with an empty list.
        live.append({ i, candidates.value(0), candidates.mid(1) });
    }
    const QHFileFrontMatter::TaskEntryMatch match = QHFileFrontMatter::matchTaskEntries(live, from);
    for (const QHFileFrontMatter::TaskEntryMatch::Assignment &assignment : match.assignments) {
        const QHFileFrontMatter::TaskEntry &entry = assignment.entry;
        // Only the id is taken over; type, text and range stay those of the loaded row. A task
        // that gets no assignment keeps the id it already has.
        m_paragraphs.update(assignment.liveIndex, [&](Paragraph &row) { row.id = entry.id; });
        // A task found where it was saved is not logged. One saved at index 7 and assigned to row
        // 9 is, provided its entry has a hash.
        if (assignment.liveIndex != entry.paragraphIndex && entry.hash) {
            qCWarning(qhTaskIdentityLog).noquote()
                << QStringLiteral("task UUID %1 recovered: saved at index %2, found at index %3 via hash %4")
                       .arg(QHUuidText::canonical(entry.id))
                       .arg(entry.paragraphIndex)
                       .arg(assignment.liveIndex)
                       .arg(*entry.hash);
        }
    }
    // Unmatched entries change no row; they are only logged, with a message that depends on
    // whether there was a hash to search by. An empty hash counts as none.
    for (const QHFileFrontMatter::TaskEntry &entry : match.unmatched) {
        if (entry.hash && !entry.hash->isEmpty()) {
            qCWarning(qhTaskIdentityLog).noquote()
                << QStringLiteral("task UUID %1 ORPHANED: saved hash %2 not found in current document (saved index "
                                  "was %3)")
                       .arg(QHUuidText::canonical(entry.id), *entry.hash)
                       .arg(entry.paragraphIndex);
        } else {
            qCWarning(qhTaskIdentityLog).noquote()
                << QStringLiteral("task UUID %1 at saved index %2 has no destination: paragraph type does not match "
                                  "(legacy entry, no hash for recovery)")
                       .arg(QHUuidText::canonical(entry.id))
                       .arg(entry.paragraphIndex);
        }
    }
}
