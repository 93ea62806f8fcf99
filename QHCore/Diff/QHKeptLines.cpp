/*
 * Writes an edited note back to its file while leaving untouched lines as the file had them, down
 * to white space and line ends. `opening` pairs the file's text with the editor's form of it;
 * `saving` compares that form with the edited text, takes kept lines from the file and writes new
 * ones in the style asked for. This rests on both texts having the same lines at the same indexes.
 * `saving` also returns a new pair, from which the next save has to start.
 */
#include "QHKeptLines.h"

#include "QHCore/Diff/QHLineDiffScript.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHIndentationReading.h"
#include "QHCore/NoteFormat/QHLineEnds.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Lines = QList<QStringView>;

const QString kFence = QStringLiteral("---");

// The views own no characters, so the text behind them has to outlive the list.
Lines textsOf(const QList<QHLineEnds::Line> &lines)
{
    Lines out;
    out.reserve(lines.size());
    for (const QHLineEnds::Line &line : lines)
        out.append(line.text);
    return out;
}

qsizetype leadingTabs(QStringView line)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'\t')
        ++count;
    return count;
}

// Takes spaces as well as tabs, where `leadingTabs` stops at the first space: for two tabs, a
// space and a letter, this gives three characters and `leadingTabs` gives 2.
QStringView leadingWhite(QStringView line)
{
    qsizetype count = 0;
    while (count < line.size() && (line[count] == u' ' || line[count] == u'\t'))
        ++count;
    return line.left(count);
}

// Also true for an empty text.
bool onlyWhiteSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Backtick fences only: the editor's code blocks open with them, and tildes are left alone.
QList<bool> fenceFlags(const Lines &lines)
{
    QList<bool> flags;
    flags.reserve(lines.size());
    bool inside = false;
    for (const QStringView line : lines) {
        const bool isFence = line.sliced(leadingWhite(line).size()).startsWith(u"```");
        // The fence lines themselves count as code, the closing one too. A fence that is never
        // closed flags the lines down to the end.
        flags.append(isFence || inside);
        if (isFence)
            inside = !inside;
    }
    return flags;
}

// The lines of the old list that go and those of the new list that come, as a shortest edit script.
struct LineDiff {
    LineDiff(const Lines &oldLines, const Lines &newLines)
    {
        // Both lists share this table, so equal lines get equal numbers across them. An id is the
        // count of distinct lines met before: a, b, a gives 0, 1, 0.
        QHash<QStringView, int> ids;
        const auto intern = [&ids](const Lines &lines) {
            std::vector<int> out;
            out.reserve(lines.size());
            for (const QStringView line : lines) {
                auto it = ids.constFind(line);
                if (it == ids.cend())
                    it = ids.insert(line, int(ids.size()));
                out.push_back(*it);
            }
            return out;
        };
        QHLineDiffScript::Script script = QHLineDiffScript::compute(intern(oldLines), intern(newLines));
        removed = std::move(script.removed);
        inserted = std::move(script.inserted);
    }

    // Indexed by old line; `inserted` is indexed by new line.
    std::vector<bool> removed;
    std::vector<bool> inserted;
};

// For each nesting level, the leading white space the file uses most for lines at that level.
class IndentTable {
public:
    // Reads the level from the editor's line and the white space from the file's line at the same
    // index, so both lists must match line for line.
    IndentTable(const Lines &fileLines, const Lines &editorLines)
    {
        struct Seen {
            int count = 0;
            qsizetype firstIndex = 0;
        };
        QMap<qsizetype, QHash<QStringView, Seen>> counts;
        const QList<bool> fenced = fenceFlags(editorLines);
        for (qsizetype i = 0; i < editorLines.size(); ++i) {
            const QStringView line = editorLines[i];
            const qsizetype level = leadingTabs(line);
            // Code, unindented lines and blank lines say nothing about how the file indents.
            if (fenced[i] || level == 0 || onlyWhiteSpace(line.sliced(level)))
                continue;
            auto &seen = counts[level];
            const QStringView white = leadingWhite(fileLines[i]);
            auto it = seen.find(white);
            if (it == seen.end())
                it = seen.insert(white, Seen { 0, i });
            ++it->count;
        }
        for (auto level = counts.cbegin(); level != counts.cend(); ++level) {
            const QStringView *best = nullptr;
            Seen bestSeen;
            for (auto it = level->cbegin(); it != level->cend(); ++it) {
                // On equal counts the white space seen first in the file wins. Without that rule
                // the result would hang on the hash's order, which is not fixed.
                if (!best || it->count > bestSeen.count
                    || (it->count == bestSeen.count && it->firstIndex < bestSeen.firstIndex)) {
                    best = &it.key();
                    bestSeen = *it;
                }
            }
            m_entries.insert(level.key(), best->toString());
        }
    }

    // A level the file never used is built from level 1: with two spaces there, level 3 gives six.
    // Without a usable level 1 it is four spaces a level, so twelve.
    QString indent(qsizetype level) const
    {
        if (level <= 0)
            return {};
        if (const auto it = m_entries.constFind(level); it != m_entries.cend())
            return *it;
        if (const auto first = m_entries.constFind(1); first != m_entries.cend() && !first->isEmpty())
            return first->repeated(level);
        return QString(4 * level, u' ');
    }

private:
    QHash<qsizetype, QString> m_entries;
};

} // namespace

QString QHKeptLines::editorFormOf(const QString &fileText)
{
    const QStringList lines = fileText.split(u'\n');
    if (lines.size() > 1 && lines.first() == kFence) {
        // Front matter, up to and including its closing fence, stays as it is and only the rest is
        // converted. Without a closing fence it is all ordinary text.
        const qsizetype closing = lines.indexOf(kFence, 1);
        if (closing < 0)
            return QHFileFrontMatter::spacesToTabs(fileText);
        if (closing == lines.size() - 1)
            return fileText;
        return lines.mid(0, closing + 1).join(u'\n') + u'\n'
            + QHFileFrontMatter::spacesToTabs(lines.mid(closing + 1).join(u'\n'));
    }
    return QHFileFrontMatter::spacesToTabs(fileText);
}

QHKeptLines::Opening QHKeptLines::opening(const QString &fileText)
{
    QString editor = editorFormOf(fileText);
    return { editor, { fileText, editor } };
}

QHKeptLines::Saving QHKeptLines::saving(
    const QString &text, NewLines newLines, const std::optional<QString> &lineBreak) const
{
    // An unchanged text gives back the file exactly, mixed line ends included.
    if (text == editorText)
        return { fileText, *this };
    const QString lineEnd = lineBreak.value_or(QHLineEnds::mostCommon(fileText));
    // A file in the editor's own form with line feeds alone is written as the editor has it:
    // every line, kept or new, would be.
    if (newLines == NewLines::asTyped && fileText == editorText && lineEnd == u"\n" && !qhLineBreaks(fileText).others
        && !qhLineBreaks(text).others)
        return { text, { text, text } };
    const QList<QHLineEnds::Line> fileLines = QHLineEnds::lines(fileText);
    const Lines F = textsOf(fileLines);
    const Lines E = textsOf(QHLineEnds::lines(editorText));
    const Lines N = textsOf(QHLineEnds::lines(text));
    // Without equal counts, lines cannot be matched by index, so the text is written as a whole
    // and no line is kept.
    if (F.size() != E.size()) {
        QString written = newLines == NewLines::fileIndentation ? QHFileFrontMatter::tabsToSpaces(text) : text;
        return { written, { written, text } };
    }

    // In the file's indentation, a line inside a fence is written with the plain conversion,
    // which leaves code alone.
    QStringList spaced;
    if (newLines == NewLines::fileIndentation) {
        QString joined;
        for (const QStringView line : N)
            joined.append(line).append(u'\n');
        // Drops the line feed after the last line, which would otherwise add an empty entry to the
        // split and put `spaced` out of step with `N`.
        joined.chop(1);
        spaced = QHFileFrontMatter::tabsToSpaces(joined).split(u'\n');
    }

    const LineDiff diff(E, N);

    // A line removed in one place and inserted unchanged in another was moved: it keeps the
    // text it had in the file.
    QHash<QStringView, std::vector<qsizetype>> removedByText;
    for (qsizetype n = 0; n < E.size(); ++n)
        if (diff.removed[n])
            removedByText[E[n]].push_back(n);
    QHash<qsizetype, qsizetype> movedFrom;
    std::set<qsizetype> consumed;
    for (qsizetype m = 0; m < N.size(); ++m) {
        if (!diff.inserted[m])
            continue;
        const auto it = removedByText.find(N[m]);
        if (it == removedByText.end() || it->empty())
            continue;
        // Of several equal removed lines, the earliest goes to the first insertion. Each is used
        // once, and `consumed` bars it from also counting as replaced.
        movedFrom.insert(m, it->front());
        consumed.insert(it->front());
        it->erase(it->begin());
    }

    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype last = N.size() - 1;
    // Line `m` of the editor's text as written: a kept line with the break it had, unless it has
    // become the last line or was the file's last one.
    const auto append = [&](qsizetype m, QStringView line, QStringView end) {
        out.append(line);
        if (m < last)
            out.append(end.isEmpty() ? QStringView(lineEnd) : end);
    };
    const auto keep = [&](qsizetype m, qsizetype n) { append(m, fileLines[n].text, fileLines[n].end); };

    std::optional<IndentTable> table;
    QList<bool> fenced;
    // Typed text needs neither of these, and `write` returns to them only after ruling that mode
    // out.
    if (newLines == NewLines::fileIndentation) {
        table.emplace(F, E);
        fenced = fenceFlags(N);
    }
    // A new or changed line; `replaced` is the line whose place it takes.
    const auto write = [&](qsizetype m, std::optional<qsizetype> replaced) {
        if (newLines == NewLines::asTyped) {
            append(m, N[m], {});
        } else if (fenced[m]) {
            append(m, spaced[m], {});
        } else if (const QStringView white = leadingWhite(N[m]); replaced && leadingWhite(E[*replaced]) == white) {
            // The edit left the indentation alone, so the file's own white space for that line
            // stays, even if it differs from what the file mostly uses.
            out.append(leadingWhite(F[*replaced]));
            append(m, N[m].sliced(white.size()), {});
        } else {
            // Only the tabs are translated; spaces after them stay part of the line.
            const qsizetype level = leadingTabs(N[m]);
            out.append(table->indent(level));
            append(m, N[m].sliced(level), {});
        }
    };

    // `m` walks the new lines and `n` the old ones. Kept lines move both on together; otherwise a
    // run of removals and the insertions that follow are handled as one change.
    qsizetype m = 0;
    qsizetype n = 0;
    while (m < N.size()) {
        if (!diff.inserted[m] && n < E.size() && !diff.removed[n]) {
            keep(m++, n++);
            continue;
        }
        std::vector<qsizetype> removals;
        while (n < E.size() && diff.removed[n])
            removals.push_back(n++);
        std::vector<qsizetype> insertions;
        while (m < N.size() && diff.inserted[m])
            insertions.push_back(m++);
        if (removals.empty() && insertions.empty()) {
            // No old line is left to pair with, so the line is written as new. It also moves `m`
            // on, without which the loop would not end.
            write(m++, std::nullopt);
            continue;
        }
        // Insertions replace removed lines in order, leaving out moved ones. If 4, 5 and 6 went, 5
        // was moved, and 10, 11 and 12 came, then 10 replaces 4, 11 replaces 6 and 12 replaces
        // nothing.
        std::vector<qsizetype> pool;
        for (const qsizetype r : removals)
            if (!consumed.contains(r))
                pool.push_back(r);
        size_t cursor = 0;
        for (const qsizetype q : insertions) {
            if (const auto moved = movedFrom.constFind(q); moved != movedFrom.cend()) {
                keep(q, *moved);
                continue;
            }
            std::optional<qsizetype> replaced;
            if (cursor < pool.size())
                replaced = pool[cursor++];
            write(q, replaced);
        }
    }
    return { out, { out, text } };
}

// The line end is taken from the whole file, front matter included, since the body alone may have
// too few breaks to show it.
QString QHKeptLines::noteBody(const QString &fileText, const QString &bodyThen, const QString &bodyNow)
{
    return QHKeptLines { QHFileFrontMatter::fileBody(fileText), bodyThen }
        .saving(bodyNow, NewLines::asTyped, QHLineEnds::mostCommon(fileText))
        .fileText;
}
