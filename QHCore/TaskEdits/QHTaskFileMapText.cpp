// The text edit of a task line in the map: the words and tokens after its marker.

#include "QHTaskFileMap.h"

#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"

QString QHTaskFileMap::oneLine(const QString &text)
{
    // Every terminator becomes a line feed first, so that a CR LF pair counts once.
    QString line = QHLineSeparators::toNewlines(text);
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line[start] == u'\n')
        ++start;
    while (end > start && line[end - 1] == u'\n')
        --end;
    return line.sliced(start, end - start).replace(u'\n', u' ');
}

bool QHTaskFileMap::setRemainder(qsizetype index, const QString &remainder, const QUuid &taskID)
{
    // The marker: "- [", the checkbox, "] ".
    constexpr qsizetype markerLength = 6;
    const QString &old = m_lines.at(index);
    const qsizetype indentation = QHTaskLineText::leadingSpacesAndTabs(old).size();
    if (old.size() - indentation < markerLength)
        return false;
    const QString line = old.left(indentation + markerLength) + remainder;
    if (line == old)
        return false;
    m_lines[index] = line;

    // The task is found by its new words from now on.
    for (Entry &entry : m_entries) {
        if (entry.id == taskID) {
            entry.hash = QHFileFrontMatter::taskHash(line);
            m_frontMatterDirty = true;
            break;
        }
    }
    return true;
}
