// Two versions of a note, as a sync conflict brings them: the diff rebuilds each side exactly,
// keeps its counts and word ranges inside the lines, the merge loses no line of either side, and
// the pages that show them carry no markup that came from the notes.
// Input: mine and theirs separated by the first NUL byte (all of it is mine without one).

#include "QHCore/Diff/QHDiffHTML.h"
#include "QHCore/Diff/QHLineDiff.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Type = QHLineDiff::ChangeType;

// A broken rule ends in an abort, which the fuzzer records as a crash together with the input that
// caused it.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "line diff fuzz: %s\n", what);
        std::abort();
    }
}

// Walks the diff once and rebuilds both sides as it goes. The lists of rebuilt lines also serve as
// the expected line numbers: after a line is appended, the list's size is that line's number
// counted from 1, so a skipped or repeated number shows at once.
void checkDiff(const QString &mine, const QString &theirs)
{
    const QHLineDiff::Comparison comparison = QHLineDiff::diff(mine, theirs);
    QStringList mineLines, theirLines;
    int added = 0, deleted = 0, replaced = 0;
    for (qsizetype i = 0; i < comparison.lines.size(); ++i) {
        const QHLineDiff::DiffLine &line = comparison.lines[i];
        require(!line.text.contains(u'\n'), "a line holds a line feed");
        require(line.wordChanges.has_value() == (line.type == Type::replace), "word changes off a replace line");
        // Ranges count UTF-16 units of the line's text, as QString does. An empty range is
        // refused, and a range may end exactly at the line's end.
        if (line.wordChanges) {
            for (const QHLineDiff::WordChange &change : *line.wordChanges)
                require(change.range.location >= 0 && change.range.length > 0
                        && change.range.location + change.range.length <= line.text.size(),
                    "a word change outside its line");
        }
        switch (line.type) {
        case Type::equal:
            require(line.myLineNumber && line.theirLineNumber, "an equal line without both numbers");
            mineLines.append(line.text);
            theirLines.append(line.text);
            break;
        case Type::delete_:
            require(line.myLineNumber && !line.theirLineNumber, "a deleted line numbered in theirs");
            mineLines.append(line.text);
            ++deleted;
            break;
        case Type::insert:
            require(!line.myLineNumber && line.theirLineNumber, "an inserted line numbered in mine");
            theirLines.append(line.text);
            ++added;
            break;
        case Type::replace:
            // A pair: mine's line, then theirs'.
            require(line.myLineNumber && !line.theirLineNumber, "a replace pair does not start with mine");
            require(i + 1 < comparison.lines.size(), "a replace line without its pair");
            require(comparison.lines[i + 1].type == Type::replace && comparison.lines[i + 1].theirLineNumber
                    && !comparison.lines[i + 1].myLineNumber,
                "a replace line without theirs after it");
            mineLines.append(line.text);
            // Steps onto theirs' half of the pair, so the loop does not visit it as a line of its
            // own. From here on `line` is still mine's half while index i points at theirs'.
            theirLines.append(comparison.lines[++i].text);
            ++replaced;
            break;
        }
        if (line.myLineNumber)
            require(*line.myLineNumber == mineLines.size(), "mine's line numbers skip or repeat");
        // Read through the index and not through `line`, because a replace has moved i on. If "a",
        // "b" against "a", "c" gives an equal line and a replace pair, both lists hold 2 lines
        // after the pair, and mine's half and theirs' half must each carry number 2.
        if (comparison.lines[i].theirLineNumber)
            require(*comparison.lines[i].theirLineNumber == theirLines.size(), "theirs' line numbers skip or repeat");
    }
    require(mineLines == QHLineDiff::splitLines(mine), "mine does not rebuild from the diff");
    require(theirLines == QHLineDiff::splitLines(theirs), "theirs does not rebuild from the diff");
    // A replace pair counts once as replaced, and neither as added nor as deleted.
    require(comparison.summary == QHLineDiff::DiffSummary(added, deleted, replaced), "the summary miscounts");
    // Identity is judged on the split lines and not on the raw strings, so a difference that
    // splitting removes does not count as a change.
    require(comparison.summary.identical == (QHLineDiff::splitLines(mine) == QHLineDiff::splitLines(theirs)),
        "identical texts reported as changed, or the reverse");
}

// Whether every item of `part` stands in `whole`, in order.
bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    // Taking the earliest match for each item is enough, since it leaves the most of `whole` for
    // the rest. Duplicates each need a match of their own: "a", "a" in "a", "b" stops at 1 of 2
    // and fails. An empty part passes.
    qsizetype at = 0;
    for (const QString &item : whole)
        if (at < part.size() && item == part[at])
            ++at;
    return at == part.size();
}

// Builds the merged text twice, once with no choices made and once with theirs chosen for every
// conflict. Each result need only contain its side's lines in order, because it may also hold
// lines that came from the other side.
void checkMerge(const QString &mine, const QString &theirs)
{
    const QHLineDiff::MergeResult merged = QHLineDiff::merge(mine, theirs);
    QMap<int, QString> takeTheirs;
    int expectedIndex = 0;
    for (const QHLineDiff::MergeChunk &chunk : merged.chunks) {
        if (!chunk.isConflict())
            continue;
        // Only conflicts take a number, as other chunks are skipped before the count moves: clean,
        // conflict, clean, conflict must give 0 and 1. The index is also the key under which a
        // choice is handed to buildText.
        require(chunk.index == expectedIndex++, "conflicts are not numbered in order");
        takeTheirs.insert(chunk.index, QStringLiteral("theirs"));
    }
    // With an empty map no conflict has a choice, and the text must then keep mine.
    const QStringList keptMine = merged.buildText({}).split(u'\n');
    const QStringList keptTheirs = merged.buildText(takeTheirs).split(u'\n');
    require(isSubsequence(QHLineDiff::splitLines(mine), keptMine), "keeping mine lost a line of mine");
    require(isSubsequence(QHLineDiff::splitLines(theirs), keptTheirs), "keeping theirs lost a line of theirs");
    // For equal texts containing the lines is not enough: there may be no conflict and no extra
    // line.
    if (QHLineDiff::splitLines(mine) == QHLineDiff::splitLines(theirs))
        require(merged.isClean() && keptMine == QHLineDiff::splitLines(mine), "equal texts do not merge to themselves");
}

// The pages must escape every "<" a note holds: made with each "<" of the notes swapped for a
// character that cannot be markup, they must read the same once that character is put back as
// "&lt;". The swap keeps the diff's shape, as both are single non-word characters.
void checkPages(const QString &mine, const QString &theirs)
{
    // A private use character. It is taken out of the notes first, so each one found in a page
    // stands for a swapped "<".
    const QChar stand(0xE000);
    // The removal must come before the swap, or it would delete the characters just put in. The
    // text is taken by value, so the caller's note stays as it was.
    const auto swapped = [stand](QString text) { return text.remove(stand).replace(u'<', stand); };
    const QString cleanMine = QString(mine).remove(stand);
    const QString cleanTheirs = QString(theirs).remove(stand);

    // Joins both diff modes and the merge preview into one string, so a single comparison covers
    // them all. The title and version labels are fixed texts without "<", which leaves the notes
    // as the only source of a difference.
    const auto page = [](const QString &a, const QString &b) {
        const QHLineDiff::Comparison comparison = QHLineDiff::diff(a, b);
        const QHLineDiff::MergeResult merged = QHLineDiff::merge(a, b);
        const QHDiffHTML::VersionInfo mineInfo { std::nullopt, std::nullopt, QStringLiteral("Mine") };
        const QHDiffHTML::VersionInfo theirsInfo { QStringLiteral("Laptop"), std::nullopt, QStringLiteral("Theirs") };
        QString out;
        for (const QString &mode : { QStringLiteral("unified"), QStringLiteral("sidebyside") })
            out += QHDiffHTML::generate(QStringLiteral("Note"), comparison.lines, comparison.summary, {}, {}, mineInfo,
                theirsInfo, false, true, merged.buildText({}), mode);
        out += QHDiffHTML::generateMergePreview(merged.chunks, {}, {}, {}, false);
        return out;
    };
    const QString expected = page(swapped(mine), swapped(theirs)).replace(stand, QStringLiteral("&lt;"));
    require(page(cleanMine, cleanTheirs) == expected, "a \"<\" of a note reached a page unescaped");

    const QString escaped = QHDiffHTML::escapeHTML(mine);
    // "&" is not in the list, because entities such as "&lt;" begin with it.
    for (const QChar c : { QChar(u'<'), QChar(u'>'), QChar(u'"'), QChar(u'\''), QChar(u'\r') })
        require(!escaped.contains(c), "escaping left markup in the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The cut is made on the bytes, before decoding. A NUL at the very start gives an empty mine,
    // one at the very end an empty theirs.
    const qsizetype cut = bytes.indexOf('\0');
    const QString mine = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString theirs = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    checkDiff(mine, theirs);
    checkMerge(mine, theirs);
    checkPages(mine, theirs);
    return 0;
}
