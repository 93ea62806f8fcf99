/*
 * Splits a note's text into lines, reads the task entries, folds and task dates from its front
 * matter, and keeps their line numbers right while lines are inserted and removed. Entries and
 * folds count from the first line of the body; m_lines, the fence and the line edits count from
 * the top of the text. Edits to entries and folds reach the front matter's lines only through
 * rewriteFrontMatter(), so it has to run before text() joins the result.
 */
#include "QHTaskFileMap.h"

#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHPlatform/QHUuidText.h"

#include <algorithm>

namespace {

// The keys end at the colon, without the space that is written after it, so a line with an empty
// value is still recognised. None is the start of another, so the order in which they are tested
// does not matter.
const QString tasksKey = QStringLiteral("qh-tasks:");
const QString foldedKey = QStringLiteral("qh-folded:");
const QString taskDatesKey = QStringLiteral("qh-task-dates:");
const QString idKey = QStringLiteral("id:");

// The front matter's keys and values are read trimmed of spaces and tabs only.
using QHTaskLineText::trimmedSpacesAndTabs;

bool isFence(const QString &line)
{
    return trimmedSpacesAndTabs(line) == u"---";
}

// Writes what readFrontMatter() reads back: index, id and, when there is one, the hash, joined by
// ":", with "," between entries. An empty hash is left out with its colon.
QString entriesText(const QList<QHTaskFileMap::Entry> &entries)
{
    QStringList pieces;
    pieces.reserve(entries.size());
    for (const auto &entry : entries) {
        QString piece = QString::number(entry.index) + u':' + QHUuidText::canonical(entry.id);
        if (entry.hash && !entry.hash->isEmpty())
            piece += u':' + *entry.hash;
        pieces.append(piece);
    }
    return pieces.join(u',');
}

} // namespace

QHTaskFileMap::QHTaskFileMap(const QString &text)
{
    m_lines = text.split(u'\n');
    m_carriageReturns.reserve(m_lines.size());
    qsizetype crlfEnds = 0;
    // The "\r" is taken off and remembered by position, so that comparisons and hashes see the
    // text alone and text() can give each line its own end back.
    for (QString &line : m_lines) {
        const bool carriageReturn = line.endsWith(u'\r');
        if (carriageReturn) {
            line.chop(1);
            ++crlfEnds;
        }
        m_carriageReturns.append(carriageReturn);
    }
    // The last line ends the text, not a line: its "\r" is no line end.
    if (m_carriageReturns.last())
        --crlfEnds;
    // New lines follow the majority of the real line ends: of four lines, three have ends, so two
    // "\r\n" against one "\n" choose "\r\n". A tie, or a single line, chooses "\n".
    m_newLinesTakeCarriageReturn = crlfEnds > m_lines.size() - 1 - crlfEnds;
    readFrontMatter();
}

void QHTaskFileMap::readFrontMatter()
{
    if (m_lines.isEmpty() || !isFence(m_lines.first()))
        return;
    qsizetype closing = -1;
    for (qsizetype i = 1; i < m_lines.size(); ++i) {
        if (isFence(m_lines[i])) {
            closing = i;
            break;
        }
    }
    // A block that never closes is read as plain text: no fence is recorded, so
    // rewriteFrontMatter() and text() add no line to it.
    if (closing < 0)
        return;
    m_closingFence = closing;
    m_bodyStart = readBodyStart();

    // Held until the loop is over, because the dates are learned against the entries and their
    // line may stand above the one that lists the tasks.
    std::optional<QString> datesValue;
    for (qsizetype i = 1; i < closing; ++i) {
        const QStringView line = trimmedSpacesAndTabs(m_lines[i]);
        if (line.startsWith(idKey)) {
            m_noteID = QHUuidText::parse(trimmedSpacesAndTabs(line.sliced(idKey.size())));
        } else if (line.startsWith(tasksKey)) {
            m_qhTasksLine = i;
            const QStringView value = trimmedSpacesAndTabs(line.sliced(tasksKey.size()));
            for (const QStringView rawPiece : value.split(u',')) {
                const QStringView piece = trimmedSpacesAndTabs(rawPiece);
                if (piece.isEmpty())
                    continue;
                QList<QStringView> parts;
                // At most three parts: a hash keeps any ":" of its own.
                qsizetype from = 0;
                // Splits at the first two colons that end a part, and an empty part is skipped:
                // "3:ID:a:b" gives "3", "ID" and "a:b".
                while (parts.size() < 2) {
                    const qsizetype colon = piece.indexOf(u':', from);
                    if (colon < 0)
                        break;
                    if (colon > from)
                        parts.append(piece.sliced(from, colon - from));
                    from = colon + 1;
                }
                if (from < piece.size())
                    parts.append(piece.sliced(from));
                if (parts.size() < 2)
                    continue;
                const std::optional<qint64> index = QHDecimalInteger::parse(parts[0]);
                const std::optional<QUuid> id = QHUuidText::parse(parts[1]);
                if (!index || !id)
                    continue;
                m_entries.append(
                    { *index, *id, parts.size() > 2 ? std::optional<QString>(parts[2].toString()) : std::nullopt });
            }
        } else if (line.startsWith(foldedKey)) {
            m_qhFoldedLine = i;
            m_foldedIndices.clear();
            for (const QStringView piece : line.sliced(foldedKey.size()).split(u',')) {
                if (const std::optional<qint64> index = QHDecimalInteger::parse(trimmedSpacesAndTabs(piece)))
                    m_foldedIndices.append(*index);
            }
        } else if (line.startsWith(taskDatesKey)) {
            m_qhTaskDatesLine = i;
            datesValue = trimmedSpacesAndTabs(line.sliced(taskDatesKey.size())).toString();
        }
    }
    m_taskDates.learn(datesValue, frontMatterEntries());
}

qsizetype QHTaskFileMap::readBodyStart() const
{
    if (!m_closingFence)
        return 0;
    // The body begins after the blank lines below the fence, as the note's reader counts it: the
    // entries' lines count from there.
    qsizetype start = *m_closingFence + 1;
    while (start < m_lines.size() && trimmedSpacesAndTabs(m_lines[start]).isEmpty())
        ++start;
    return start;
}

void QHTaskFileMap::followBodyStart()
{
    const qsizetype start = readBodyStart();
    const qint64 shift = start - m_bodyStart;
    if (shift == 0)
        return;
    m_bodyStart = start;
    for (Entry &entry : m_entries)
        entry.index -= shift;
    for (qint64 &folded : m_foldedIndices)
        folded -= shift;
    m_frontMatterDirty = true;
}

// The text comes without a line end, since text() adds the remembered one. No index moves, and a
// hash stored for the old text stays as it was.
void QHTaskFileMap::setLine(qsizetype index, const QString &text)
{
    m_lines[index] = text;
}

void QHTaskFileMap::insertLine(qsizetype at, const QString &text)
{
    bool carriageReturn = m_newLinesTakeCarriageReturn;
    if (at == m_lines.size() && !m_lines.isEmpty()) {
        // The new last line ends as the old one did; the old one now needs a line end of its own.
        carriageReturn = m_carriageReturns.last();
        m_carriageReturns.last() = m_newLinesTakeCarriageReturn;
    }
    m_lines.insert(at, text);
    m_carriageReturns.insert(at, carriageReturn);

    const qint64 bodyLine = at - m_bodyStart;
    for (Entry &entry : m_entries) {
        if (entry.index >= bodyLine)
            ++entry.index;
    }
    for (qint64 &folded : m_foldedIndices) {
        if (folded >= bodyLine)
            ++folded;
    }
    m_frontMatterDirty = true;
    followBodyStart();
}

// Removes the lines from "from" up to but not including "to" and returns the ids of the entries
// that stood there. With the body starting at 5, removing 7 to 9 drops entries 2 and 3 and moves 6
// to 4. An empty range, or one that reaches into the front matter or past the end, changes
// nothing.
QList<QUuid> QHTaskFileMap::removeLines(qsizetype from, qsizetype to)
{
    if (from >= to || from < m_bodyStart || to > m_lines.size())
        return {};
    const qint64 start = from - m_bodyStart;
    const qint64 end = to - m_bodyStart;
    const qint64 count = to - from;

    QList<QUuid> removed;
    QList<Entry> kept;
    kept.reserve(m_entries.size());
    for (Entry entry : std::as_const(m_entries)) {
        if (entry.index >= start && entry.index < end) {
            removed.append(entry.id);
            continue;
        }
        if (entry.index >= end)
            entry.index -= count;
        kept.append(entry);
    }
    m_entries = kept;

    QList<qint64> folds;
    for (qint64 folded : std::as_const(m_foldedIndices)) {
        if (folded >= start && folded < end)
            continue;
        folds.append(folded >= end ? folded - count : folded);
    }
    m_foldedIndices = folds;

    // Lines removed from the end leave the line before them last: it ends as the text did.
    if (to == m_lines.size() && from > 0)
        m_carriageReturns[from - 1] = m_carriageReturns.last();
    m_lines.remove(from, count);
    m_carriageReturns.remove(from, count);
    m_frontMatterDirty = true;
    m_taskLinesChanged = true;
    followBodyStart();
    // Without a dates line in the file, a removal alone is no reason to write one.
    if (!removed.isEmpty() && m_qhTaskDatesLine)
        m_taskDatesDirty = true;
    return removed;
}

void QHTaskFileMap::appendEntry(const Entry &entry)
{
    m_entries.append(entry);
    m_frontMatterDirty = true;
}

// Folds are recorded only in a note that already has a line for them, and each index once. An
// ascending list stays ascending: 7 goes between 3 and 9.
void QHTaskFileMap::addFolded(qint64 index)
{
    if (!m_qhFoldedLine || m_foldedIndices.contains(index))
        return;
    m_foldedIndices.insert(std::lower_bound(m_foldedIndices.begin(), m_foldedIndices.end(), index), index);
    m_frontMatterDirty = true;
}

void QHTaskFileMap::sortEntries()
{
    std::stable_sort(
        m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.index < b.index; });
}

QList<QHFileFrontMatter::TaskEntry> QHTaskFileMap::frontMatterEntries() const
{
    QList<QHFileFrontMatter::TaskEntry> entries;
    entries.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        entries.append({ entry.index, entry.id, entry.hash });
    return entries;
}

// Both flags are needed, because rewriteFrontMatter() returns at once while the front matter is
// not dirty.
void QHTaskFileMap::markTaskDatesDirty()
{
    m_taskDatesDirty = true;
    m_frontMatterDirty = true;
}

// Finds the task by its entry first, and accepts the recorded line only if it is a task line and
// matches the hash, where there is one. The fallback, also counted from the body's start, serves
// only ids without an entry.
std::optional<qsizetype> QHTaskFileMap::taskLine(const QUuid &taskID, qint64 fallbackParagraphIndex) const
{
    const QStringList body = m_lines.mid(m_bodyStart);
    const QList<bool> isTask = QHFileFrontMatter::taskLineFlags(body);
    const auto entry
        = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.id == taskID; });
    if (entry != m_entries.cend()) {
        const bool hashed = entry->hash && !entry->hash->isEmpty();
        const qint64 j = entry->index;
        if (j >= 0 && j < body.size() && isTask[j] && (!hashed || QHFileFrontMatter::storedHash(*entry->hash, body[j])))
            return m_bodyStart + j;
        // The line has moved or changed since the entry was written; its hash can still find it
        // elsewhere, and the topmost match is taken.
        if (hashed) {
            for (qsizetype i = 0; i < body.size(); ++i) {
                if (isTask[i] && QHFileFrontMatter::storedHash(*entry->hash, body[i]))
                    return m_bodyStart + i;
            }
        }
        // A known id never falls back to the line it was shown at.
        return std::nullopt;
    }
    if (fallbackParagraphIndex >= 0 && fallbackParagraphIndex < body.size() && isTask[fallbackParagraphIndex])
        return m_bodyStart + fallbackParagraphIndex;
    return std::nullopt;
}

// Collects the unbroken run of comment lines right below the given line. Trimming turns an empty
// comment "> " into ">", which is why that form is tested on its own.
QList<qsizetype> QHTaskFileMap::commentLines(qsizetype after) const
{
    QList<qsizetype> comments;
    for (qsizetype i = after + 1; i < m_lines.size(); ++i) {
        const QStringView trimmed = trimmedSpacesAndTabs(m_lines[i]);
        if (!trimmed.startsWith(u"> ") && trimmed != u">")
            break;
        comments.append(i);
    }
    return comments;
}

// Replaces the values of lines that exist and keeps new lines aside for text() to insert. Putting
// them into m_lines here would shift the fence, the body start and every line number already
// handed out.
void QHTaskFileMap::rewriteFrontMatter()
{
    if (!m_frontMatterDirty)
        return;
    const QString tasks = entriesText(m_entries);
    if (m_qhTasksLine)
        m_lines[*m_qhTasksLine] = QStringLiteral("qh-tasks: ") + tasks;
    else if (!m_entries.isEmpty() && m_closingFence)
        m_insertedTasksLine = QStringLiteral("qh-tasks: ") + tasks;

    if (m_qhFoldedLine) {
        QStringList folds;
        for (qint64 folded : std::as_const(m_foldedIndices))
            folds.append(QString::number(folded));
        m_lines[*m_qhFoldedLine] = QStringLiteral("qh-folded: ") + folds.join(u',');
    }

    // The dates go along with a list of tasks, so they are written only where there is one. When
    // no value comes back, an existing line stays as it is.
    if (m_taskDatesDirty && (m_qhTasksLine || m_insertedTasksLine)) {
        if (const std::optional<QString> value = m_taskDates.value(frontMatterEntries())) {
            const QString line = QStringLiteral("qh-task-dates: ") + *value;
            if (m_qhTaskDatesLine)
                m_lines[*m_qhTaskDatesLine] = line;
            else
                m_insertedTaskDatesLine = line;
        }
    }
}

QString QHTaskFileMap::text() const
{
    QStringList lines = m_lines;
    QList<bool> carriageReturns = m_carriageReturns;
    const auto insert = [&](qsizetype at, const QString &line) {
        lines.insert(at, line);
        carriageReturns.insert(at, m_newLinesTakeCarriageReturn);
    };
    // Inserting at the fence's position pushes the fence down: with the fence at 3, the tasks go
    // to 3, the dates to 4 and the fence to 5.
    if (!m_qhTasksLine && m_insertedTasksLine && m_closingFence) {
        insert(*m_closingFence, *m_insertedTasksLine);
        if (m_insertedTaskDatesLine)
            insert(*m_closingFence + 1, *m_insertedTaskDatesLine);
    } else if (m_qhTasksLine && m_insertedTaskDatesLine) {
        insert(*m_qhTasksLine + 1, *m_insertedTaskDatesLine);
    }

    // Room for two line end characters per line, which is enough for "\r\n" throughout.
    qsizetype size = lines.size();
    for (const QString &line : std::as_const(lines))
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += lines[i];
        if (carriageReturns[i])
            text += u'\r';
    }
    return text;
}
