#include "QHExternalFile.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFiles/QHFileFrontMatter.h"
#include "QHCore/Sync/QHFileDates.h"
#include "QHPlatform/QHRegex.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

namespace {

const QString kFence = QStringLiteral("---");

qsizetype leadingTabs(QStringView line)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'\t')
        ++count;
    return count;
}

QString leadingWhite(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && (line[count] == u' ' || line[count] == u'\t'))
        ++count;
    return line.left(count);
}

bool onlyWhiteSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Backtick fences only: the editor's code blocks open with them, and tildes are left alone.
QList<bool> fenceFlags(const QStringList &lines)
{
    QList<bool> flags;
    flags.reserve(lines.size());
    bool inside = false;
    for (const QString &line : lines) {
        const QStringView rest = QStringView(line).sliced(leadingWhite(line).size());
        const bool isFence = rest.startsWith(u"```");
        flags.append(isFence || inside);
        if (isFence)
            inside = !inside;
    }
    return flags;
}

// A shortest edit script of two line lists (Myers' algorithm, linear space): the lines of the
// old list that go and those of the new list that come.
class LineDiff {
public:
    LineDiff(const QStringList &oldLines, const QStringList &newLines)
        : removed(oldLines.size(), false)
        , inserted(newLines.size(), false)
    {
        QHash<QString, int> ids;
        const auto intern = [&ids](const QStringList &lines) {
            std::vector<int> out;
            out.reserve(lines.size());
            for (const QString &line : lines) {
                auto it = ids.constFind(line);
                if (it == ids.cend())
                    it = ids.insert(line, int(ids.size()));
                out.push_back(*it);
            }
            return out;
        };
        m_a = intern(oldLines);
        m_b = intern(newLines);
        compare(0, qsizetype(m_a.size()), 0, qsizetype(m_b.size()));
    }

    std::vector<bool> removed;
    std::vector<bool> inserted;

private:
    void compare(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
    {
        while (aLo < aHi && bLo < bHi && m_a[aLo] == m_b[bLo])
            ++aLo, ++bLo;
        while (aLo < aHi && bLo < bHi && m_a[aHi - 1] == m_b[bHi - 1])
            --aHi, --bHi;
        if (aLo == aHi || bLo == bHi) {
            for (qsizetype i = aLo; i < aHi; ++i)
                removed[i] = true;
            for (qsizetype j = bLo; j < bHi; ++j)
                inserted[j] = true;
            return;
        }
        const auto split = middleSnake(aLo, aHi, bLo, bHi);
        if (!split) {
            for (qsizetype i = aLo; i < aHi; ++i)
                removed[i] = true;
            for (qsizetype j = bLo; j < bHi; ++j)
                inserted[j] = true;
            return;
        }
        compare(aLo, aLo + split->first, bLo, bLo + split->second);
        compare(aLo + split->first, aHi, bLo + split->second, bHi);
    }

    // Where a shortest path crosses the middle, found from both ends at once.
    std::optional<std::pair<qsizetype, qsizetype>> middleSnake(
        qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi) const
    {
        const qsizetype n = aHi - aLo;
        const qsizetype m = bHi - bLo;
        const qsizetype maxD = (n + m + 1) / 2;
        const qsizetype offset = maxD + 1;
        const qsizetype size = 2 * maxD + 3;
        std::vector<qsizetype> v1(size, -1), v2(size, -1);
        v1[offset + 1] = 0;
        v2[offset + 1] = 0;
        const qsizetype delta = n - m;
        const bool front = (delta % 2) != 0;
        qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (qsizetype d = 0; d < maxD; ++d) {
            for (qsizetype k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const qsizetype k1Offset = offset + k1;
                qsizetype x1 = (k1 == -d || (k1 != d && v1[k1Offset - 1] < v1[k1Offset + 1])) ? v1[k1Offset + 1]
                                                                                              : v1[k1Offset - 1] + 1;
                qsizetype y1 = x1 - k1;
                while (x1 < n && y1 < m && m_a[aLo + x1] == m_b[bLo + y1])
                    ++x1, ++y1;
                v1[k1Offset] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const qsizetype k2Offset = offset + delta - k1;
                    if (k2Offset >= 0 && k2Offset < size && v2[k2Offset] != -1 && x1 >= n - v2[k2Offset])
                        return std::pair { x1, y1 };
                }
            }
            for (qsizetype k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const qsizetype k2Offset = offset + k2;
                qsizetype x2 = (k2 == -d || (k2 != d && v2[k2Offset - 1] < v2[k2Offset + 1])) ? v2[k2Offset + 1]
                                                                                              : v2[k2Offset - 1] + 1;
                qsizetype y2 = x2 - k2;
                while (x2 < n && y2 < m && m_a[aHi - 1 - x2] == m_b[bHi - 1 - y2])
                    ++x2, ++y2;
                v2[k2Offset] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const qsizetype k1Offset = offset + delta - k2;
                    if (k1Offset >= 0 && k1Offset < size && v1[k1Offset] != -1) {
                        const qsizetype x1 = v1[k1Offset];
                        const qsizetype y1 = offset + x1 - k1Offset;
                        if (x1 >= n - x2)
                            return std::pair { x1, y1 };
                    }
                }
            }
        }
        return std::nullopt;
    }

    std::vector<int> m_a;
    std::vector<int> m_b;
};

// For each nesting level, the leading white space the file uses most for lines at that level.
class IndentTable {
public:
    IndentTable(const QStringList &fileLines, const QStringList &editorLines)
    {
        struct Seen {
            int count = 0;
            qsizetype firstIndex = 0;
        };
        QMap<qsizetype, QHash<QString, Seen>> counts;
        const QList<bool> fenced = fenceFlags(editorLines);
        for (qsizetype i = 0; i < editorLines.size(); ++i) {
            const QString &line = editorLines[i];
            const qsizetype level = leadingTabs(line);
            if (fenced[i] || level == 0 || onlyWhiteSpace(QStringView(line).sliced(level)))
                continue;
            auto &seen = counts[level];
            const QString white = leadingWhite(fileLines[i]);
            auto it = seen.find(white);
            if (it == seen.end())
                it = seen.insert(white, Seen { 0, i });
            ++it->count;
        }
        for (auto level = counts.cbegin(); level != counts.cend(); ++level) {
            const QString *best = nullptr;
            Seen bestSeen;
            for (auto it = level->cbegin(); it != level->cend(); ++it) {
                if (!best || it->count > bestSeen.count
                    || (it->count == bestSeen.count && it->firstIndex < bestSeen.firstIndex)) {
                    best = &it.key();
                    bestSeen = *it;
                }
            }
            m_entries.insert(level.key(), *best);
        }
    }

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

QString QHExternalIndentation::editorText(const QString &fileText)
{
    const QStringList lines = fileText.split(u'\n');
    if (lines.size() > 1 && lines.first() == kFence) {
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

QHExternalIndentation::Opening QHExternalIndentation::opening(const QString &fileText)
{
    const QString editor = editorText(fileText);
    QStringList fileLines = fileText.split(u'\n');
    QStringList editorLines = editor.split(u'\n');
    if (fileLines.size() != editorLines.size())
        return { editor, {} };
    return { editor, { std::move(fileLines), std::move(editorLines) } };
}

QHExternalIndentation::Saving QHExternalIndentation::saving(const QString &editorText) const
{
    const QStringList &F = fileLines;
    const QStringList &E = editorLines;
    const QStringList N = editorText.split(u'\n');
    const QStringList D = QHFileFrontMatter::tabsToSpaces(editorText).split(u'\n');
    if (D.size() != N.size() || F.isEmpty() || F.size() != E.size())
        return { D.join(u'\n'), { D, N } };

    const LineDiff diff(E, N);

    // A line removed in one place and inserted unchanged in another was moved: it keeps the
    // text it had in the file.
    QHash<QString, std::vector<qsizetype>> removedByText;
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
        movedFrom.insert(m, it->front());
        consumed.insert(it->front());
        it->erase(it->begin());
    }

    const IndentTable table(F, E);
    const QList<bool> fenced = fenceFlags(N);

    QStringList out;
    out.reserve(N.size());
    qsizetype m = 0;
    qsizetype n = 0;
    while (m < N.size()) {
        if (!diff.inserted[m] && n < E.size() && !diff.removed[n]) {
            out.append(F[n]);
            ++m, ++n;
            continue;
        }
        std::vector<qsizetype> removals;
        while (n < E.size() && diff.removed[n])
            removals.push_back(n++);
        std::vector<qsizetype> insertions;
        while (m < N.size() && diff.inserted[m])
            insertions.push_back(m++);
        if (removals.empty() && insertions.empty()) {
            out.append(D[m]);
            ++m;
            continue;
        }
        std::vector<qsizetype> pool;
        for (const qsizetype r : removals)
            if (!consumed.contains(r))
                pool.push_back(r);
        size_t cursor = 0;
        for (const qsizetype q : insertions) {
            if (const auto moved = movedFrom.constFind(q); moved != movedFrom.cend()) {
                out.append(F[*moved]);
                continue;
            }
            std::optional<qsizetype> replaced;
            if (cursor < pool.size())
                replaced = pool[cursor++];
            if (fenced[q]) {
                out.append(D[q]);
                continue;
            }
            const qsizetype level = leadingTabs(N[q]);
            const QStringView rest = QStringView(N[q]).sliced(level);
            const QString indent
                = (replaced && leadingTabs(E[*replaced]) == level) ? leadingWhite(F[*replaced]) : table.indent(level);
            out.append(indent + rest.toString());
        }
    }
    return { out.join(u'\n'), { out, N } };
}

std::optional<QString> QHExternalPositionDigest::digest(const QString &path)
{
    const QString measured = QHBikeContainers::textPath(path).value_or(path);
    const QFileInfo info(measured);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    double seconds = 0.0;
    if (const auto modified = qhContentModificationDate(measured)) {
        static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        seconds = double(reference.msecsTo(*modified)) / 1000.0;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return QString::number(info.size()) + u'-' + text;
}

bool QHExternalPositionDigest::stillMatches(const std::optional<QString> &digest, const QString &path)
{
    if (!digest)
        return false;
    const auto now = QHExternalPositionDigest::digest(path);
    return now && *now == *digest;
}

std::optional<QString> QHExternalPositionDigest::bikeRootID(const QByteArray &data)
{
    // One expression per call: a compiled ICU expression must not be matched from two threads.
    const QHRegex pattern(QStringLiteral("<ul\\s+id=\"([^\"]+)\""));
    const QString head = QString::fromUtf8(data.left(16384));
    const auto match = pattern.firstMatch(head);
    if (!match)
        return std::nullopt;
    return match->captured(head, 1);
}
