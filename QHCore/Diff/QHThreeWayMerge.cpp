#include "QHThreeWayMerge.h"

#include "QHCore/Diff/QHLineDiffScript.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// One side's change: the base lines [from, to) replaced by `lines` (an addition when the range
// is empty, a removal when there are no lines).
struct Hunk {
    qsizetype from = 0;
    qsizetype to = 0;
    QStringList lines;
    bool mine = false;
};

std::vector<Hunk> hunks(
    const std::vector<int> &base, const std::vector<int> &side, const QStringList &sideLines, bool mine)
{
    const QHLineDiffScript::Script script = QHLineDiffScript::compute(base, side);
    const size_t n = base.size(), m = side.size();
    std::vector<Hunk> found;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && !script.removed[i] && !script.inserted[j]) {
            ++i;
            ++j;
            continue;
        }
        Hunk hunk { qsizetype(i), qsizetype(i), {}, mine };
        const size_t start = i + j;
        while ((i < n && script.removed[i]) || (j < m && script.inserted[j])) {
            if (i < n && script.removed[i])
                ++i;
            else
                hunk.lines.append(sideLines[qsizetype(j++)]);
        }
        // A script that ends one side early leaves the other's rest as the change.
        if (i + j == start) {
            while (i < n)
                ++i;
            while (j < m)
                hunk.lines.append(sideLines[qsizetype(j++)]);
        }
        hunk.to = qsizetype(i);
        found.push_back(std::move(hunk));
    }
    return found;
}

// One side's text of the base lines [from, to), with that side's changes inside the range.
QStringList sideText(const QStringList &base, qsizetype from, qsizetype to, const std::vector<const Hunk *> &changes)
{
    QStringList text;
    qsizetype at = from;
    for (const Hunk *hunk : changes) {
        text += base.mid(at, hunk->from - at);
        text += hunk->lines;
        at = hunk->to;
    }
    text += base.mid(at, to - at);
    return text;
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
    std::vector<Hunk> all = hunks(b, intern(mineLines), mineLines, true);
    std::vector<Hunk> ofTheirs = hunks(b, intern(theirLines), theirLines, false);
    all.insert(all.end(), std::make_move_iterator(ofTheirs.begin()), std::make_move_iterator(ofTheirs.end()));
    // An addition sorts before a change that starts where it stands: it goes in front of it.
    std::stable_sort(all.begin(), all.end(),
        [](const Hunk &a, const Hunk &b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });

    QStringList merged;
    qsizetype at = 0;
    for (size_t k = 0; k < all.size();) {
        // The changes that overlap form one cluster: a range shared by both, an addition inside
        // the other's range, or two additions at one place.
        qsizetype from = all[k].from, to = all[k].to;
        size_t end = k + 1;
        while (end < all.size()
            && (all[end].from < to || (from == to && all[end].from == to && all[end].to == to))) {
            to = std::max(to, all[end].to);
            ++end;
        }
        std::vector<const Hunk *> ofMine, ofTheirSide;
        for (size_t c = k; c < end; ++c)
            (all[c].mine ? ofMine : ofTheirSide).push_back(&all[c]);
        merged += baseLines.mid(at, from - at);
        if (ofMine.empty() || ofTheirSide.empty()) {
            merged += sideText(baseLines, from, to, ofMine.empty() ? ofTheirSide : ofMine);
        } else {
            const QStringList mineText = sideText(baseLines, from, to, ofMine);
            if (mineText != sideText(baseLines, from, to, ofTheirSide))
                return std::nullopt;
            merged += mineText;
        }
        at = to;
        k = end;
    }
    merged += baseLines.mid(at);
    return merged.join(u'\n');
}
