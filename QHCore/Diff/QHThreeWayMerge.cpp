#include "QHThreeWayMerge.h"

#include "QHCore/Diff/QHLineDiffScript.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace {

// For each line of the base, the line of the other text it stays as; -1 where it was removed.
std::vector<qsizetype> matches(const std::vector<int> &base, const std::vector<int> &other)
{
    const QHLineDiffScript::Script script = QHLineDiffScript::compute(base, other);
    std::vector<qsizetype> matched(base.size(), -1);
    size_t i = 0, j = 0;
    while (i < base.size() && j < other.size()) {
        if (script.removed[i])
            ++i;
        else if (script.inserted[j])
            ++j;
        else
            matched[i++] = qsizetype(j++);
    }
    return matched;
}

bool sameLines(
    const QStringList &a, qsizetype aFrom, qsizetype aTo, const QStringList &b, qsizetype bFrom, qsizetype bTo)
{
    if (aTo - aFrom != bTo - bFrom)
        return false;
    for (qsizetype n = 0; n < aTo - aFrom; ++n)
        if (a[aFrom + n] != b[bFrom + n])
            return false;
    return true;
}

} // namespace

std::optional<QString> QHThreeWayMerge::merge(const QString &base, const QString &mine, const QString &theirs)
{
    if (mine == theirs || theirs == base)
        return mine;
    if (mine == base)
        return theirs;

    // A plain split keeps an empty last piece after a final line feed, so joining gives the text back.
    const QStringList baseLines = base.split(u'\n');
    const QStringList mineLines = mine.split(u'\n');
    const QStringList theirLines = theirs.split(u'\n');
    QHash<QString, int> ids;
    const auto intern = [&](const QStringList &lines) {
        std::vector<int> symbols;
        symbols.reserve(lines.size());
        for (const QString &line : lines) {
            auto known = ids.constFind(line);
            if (known == ids.cend())
                known = ids.insert(line, int(ids.size()));
            symbols.push_back(known.value());
        }
        return symbols;
    };
    const std::vector<int> b = intern(baseLines);
    const std::vector<qsizetype> inMine = matches(b, intern(mineLines));
    const std::vector<qsizetype> inTheirs = matches(b, intern(theirLines));

    QStringList merged;
    const qsizetype baseCount = baseLines.size();
    qsizetype i = 0, j = 0, k = 0;
    while (true) {
        // The next base line both sides kept closes the stretch that starts here.
        qsizetype p = i;
        while (p < baseCount && (inMine[p] < 0 || inTheirs[p] < 0))
            ++p;
        const qsizetype mineEnd = p < baseCount ? inMine[p] : mineLines.size();
        const qsizetype theirEnd = p < baseCount ? inTheirs[p] : theirLines.size();

        const bool mineKept = sameLines(mineLines, j, mineEnd, baseLines, i, p);
        const bool theirsKept = sameLines(theirLines, k, theirEnd, baseLines, i, p);
        if (mineKept || sameLines(mineLines, j, mineEnd, theirLines, k, theirEnd))
            merged += theirLines.mid(k, theirEnd - k);
        else if (theirsKept)
            merged += mineLines.mid(j, mineEnd - j);
        else
            return std::nullopt;

        if (p >= baseCount)
            break;
        merged.append(baseLines[p]);
        i = p + 1;
        j = mineEnd + 1;
        k = theirEnd + 1;
    }
    return merged.join(u'\n');
}
