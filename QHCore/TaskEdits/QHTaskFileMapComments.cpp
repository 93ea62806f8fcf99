// The comments of a task in the map: the quoted lines right under its line.

#include "QHTaskFileMap.h"

#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHCore/Tasks/QHTaskRepeat.h"

namespace {

// Tabs only: a line indented by spaces counts as 0.
qsizetype leadingTabs(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'\t')
        ++count;
    return count;
}

} // namespace

QString QHTaskFileMap::commentText(const QString &line)
{
    // The trim comes first, so "> " with nothing after it shrinks to ">" and gives an empty text
    // like a bare ">".
    const QStringView trimmed = QHTaskLineText::trimmedSpacesAndTabs(line);
    return trimmed.startsWith(u"> ") ? trimmed.sliced(2).toString() : QString();
}

QStringList QHTaskFileMap::comments(qsizetype taskLine) const
{
    QStringList texts;
    for (const qsizetype line : commentLines(taskLine))
        texts.append(commentText(m_lines.at(line)));
    return texts;
}

QStringList QHTaskFileMap::commentLinesPreservingIndent(qsizetype taskLine) const
{
    const qsizetype taskTabs = leadingTabs(m_lines.at(taskLine));
    QStringList texts;
    for (const qsizetype line : commentLines(taskLine)) {
        // A task at one tab with the comment "\t\t> b" gives 2 - 1 = 1, so "\tb"; setComments()
        // puts the task's own tab back in front. A comment shallower than the task would give a
        // negative count, hence the floor of 0.
        const qsizetype deeper = leadingTabs(m_lines.at(line)) - taskTabs;
        texts.append(QString(qMax<qsizetype>(deeper, 0), u'\t') + commentText(m_lines.at(line)));
    }
    return texts;
}

bool QHTaskFileMap::setComments(qsizetype taskLine, const QStringList &given)
{
    const QString prefix = QHTaskLineText::leadingSpacesAndTabs(m_lines.at(taskLine)).toString();
    QStringList written;
    for (const QString &entry : given) {
        // Joined to one line first, since a terminator left inside an entry would split the
        // comment when the file is read again.
        const QString line = oneLine(entry);
        const QStringView indentation = QHTaskLineText::leadingSpacesAndTabs(line);
        const QString text = line.mid(indentation.size());
        const QString nesting = prefix + QString(QHTaskRepeat::depth(indentation.toString()), u'\t');
        written.append(text.isEmpty() ? nesting + u'>' : nesting + QStringLiteral("> ") + text);
    }
    // Blank entries at the end make no lines.
    qsizetype kept = given.size();
    // Counted on the given entries, because the written ones already hold ">" for a blank. From
    // "a", "", "b", " " the last goes and three lines stay: "> a", ">", "> b".
    while (kept > 0 && QHTaskLineText::trimmedSpacesAndTabs(oneLine(given[kept - 1])).isEmpty())
        --kept;
    written.resize(kept);

    const QList<qsizetype> old = commentLines(taskLine);
    if (old.isEmpty() && written.isEmpty())
        return false;
    // The lines both lists have are replaced where they stand; the rest are removed after them
    // or inserted there, so that the entries and folds below move with their lines.
    const qsizetype first = taskLine + 1;
    // With three old comments and one new, common is 1 and the lines from first + 1 up to first +
    // 3 go; with one old and three new, two lines are inserted at first + 1 and first + 2.
    const qsizetype common = qMin(old.size(), written.size());
    for (qsizetype i = 0; i < common; ++i)
        m_lines[first + i] = written[i];
    if (old.size() > common)
        removeLines(first + common, first + old.size());
    for (qsizetype i = common; i < written.size(); ++i)
        insertLine(first + i, written[i]);
    // The task rows' comments follow when the index reads the note's tasks again.
    m_taskLinesChanged = true;
    return true;
}

bool QHTaskFileMap::setComment(qsizetype taskLine, qsizetype offset, const QString &text)
{
    const QList<qsizetype> lines = commentLines(taskLine);
    if (offset < 0 || offset >= lines.size())
        return false;
    const qsizetype at = lines[offset];
    if (text.isEmpty()) {
        removeLines(at, at + 1);
        return true;
    }
    // The indentation is the comment's own, not the task's, so a nested comment stays nested.
    const QString line = QHTaskLineText::leadingSpacesAndTabs(m_lines.at(at)).toString() + QStringLiteral("> ") + text;
    if (line == m_lines.at(at))
        return false;
    m_lines[at] = line;
    m_taskLinesChanged = true;
    return true;
}

void QHTaskFileMap::addComment(qsizetype taskLine, const QString &text)
{
    const QList<qsizetype> lines = commentLines(taskLine);
    const qsizetype at = (lines.isEmpty() ? taskLine : lines.last()) + 1;
    insertLine(at, QHTaskLineText::leadingSpacesAndTabs(m_lines.at(taskLine)).toString() + QStringLiteral("> ") + text);
    m_taskLinesChanged = true;
}

QList<QUuid> QHTaskFileMap::removeTask(qsizetype taskLine)
{
    // At least the task's own line goes: an end at or before it would be an empty range, for which
    // removeLines() does nothing.
    const qsizetype end = qMax(QHTaskRepeat::insertionIndex(taskLine, m_lines), taskLine + 1);
    return removeLines(taskLine, end);
}
