#include "QHExternalFile.h"

#include "QHCore/Diff/QHLineDiffScript.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileDates.h"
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

// The lines of the old list that go and those of the new list that come, as a shortest edit script.
struct LineDiff {
    LineDiff(const QStringList &oldLines, const QStringList &newLines)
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
        QHLineDiffScript::Script script = QHLineDiffScript::compute(intern(oldLines), intern(newLines));
        removed = std::move(script.removed);
        inserted = std::move(script.inserted);
    }

    std::vector<bool> removed;
    std::vector<bool> inserted;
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
