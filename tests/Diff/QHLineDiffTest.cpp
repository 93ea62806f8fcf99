/*
 * Tests the line diff from the bottom up: splitting text into lines, pairing lines and words,
 * merging into resolved chunks and conflicts, and the background variants. Small helpers turn
 * results into short strings or lists, so that tables can state what is expected. The random test
 * has no fixed answers; it rebuilds both texts from the diff, compares the counts with a longest
 * common subsequence computed separately, and checks that merged texts keep the chosen side's
 * lines in order.
 */
#include "QHCore/Diff/QHLineDiff.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using Type = QHLineDiff::ChangeType;
using Line = QHLineDiff::DiffLine;
using Chunk = QHLineDiff::MergeChunk;

namespace {

// Joins without a final line feed, so { "a", "b" } gives "a\nb".
QString lines(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list.join(QLatin1Char('\n'));
}

// "type mine theirs text" per line, e.g. "= 1 1 a", "- 2 . b", "+ . 4 d", "~ 2 . b".
QString describe(const QList<Line> &diffLines)
{
    QStringList out;
    for (const Line &line : diffLines) {
        // A replaced line has the same sign for both sides; which side it belongs to shows in the
        // number that is present, as in "~ 2 . b" for mine and "~ . 2 x" for theirs.
        const char *sign = line.type == Type::equal ? "="
            : line.type == Type::insert             ? "+"
            : line.type == Type::delete_            ? "-"
                                                    : "~";
        // The line's text is filled in last, so a percent sign followed by a digit in it is not
        // taken for a placeholder. An empty line leaves a trailing space, as in "= 1 1 ".
        out.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(QLatin1String(sign))
                       .arg(line.myLineNumber ? QString::number(*line.myLineNumber) : QStringLiteral("."))
                       .arg(line.theirLineNumber ? QString::number(*line.theirLineNumber) : QStringLiteral("."))
                       .arg(line.text));
    }
    return out.join(QLatin1String(" | "));
}

// The line must carry word changes, as replaced lines do, because the optional is read unchecked.
// Ranges count UTF-16 units, as mid() does, so a flag emoji of two regional indicators spans four.
QStringList wordTexts(const Line &line)
{
    QStringList out;
    for (const auto &change : *line.wordChanges)
        out.append(line.text.mid(change.range.location, change.range.length));
    return out;
}

// Length of a longest common subsequence, by the textbook table.
int lcsLength(const QStringList &a, const QStringList &b)
{
    // One extra row and column of zeros let the last items look one step further without a bounds
    // check.
    std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Runs from the end because a cell needs its neighbours at i + 1 and j + 1. The first cell
    // then holds the answer, for example 2 for a, b, c against a, x, c, d.
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    return table[0][0];
}

// Takes the earliest match for each item, which is enough to decide the question. An empty part is
// a subsequence of any list.
bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &line : whole)
        if (at < part.size() && part[at] == line)
            ++at;
    return at == part.size();
}

} // namespace

TEST(QHLineDiff, SplitsLinesAtLineFeedsOnly)
{
    // A line feed ends a line and does not open another, so "a\n" is one line and "a\n\n" is two.
    // Empty text still counts as one empty line, and a carriage return stays in its line.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        { "", { "" } },
        { "\n", { "" } },
        { "a", { "a" } },
        { "a\n", { "a" } },
        { "a\n\n", { "a", "" } },
        { "a\r\nb", { "a\r", "b" } },
        { "a\rb", { "a\rb" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHLineDiff::splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(QHLineDiff, DiffsLinesWithNumbersAndSummary)
{
    // Inside a changed block lines pair up in order and the surplus stays a plain insertion or
    // deletion: b, c against x gives one modified pair and one deleted line. Equal lines show
    // mine's text, which matters when the two differ in composition.
    const struct {
        QString mine, theirs;
        const char *lines;
        int added, deleted, modified;
    } cases[] = {
        { lines({ "a", "b", "c" }), lines({ "a", "x", "c", "d" }), "= 1 1 a | ~ 2 . b | ~ . 2 x | = 3 3 c | + . 4 d", 1,
            0, 1 },
        { "", "", "= 1 1 ", 0, 0, 0 },
        { "", "\n", "= 1 1 ", 0, 0, 0 },
        { "a\nb\n", "a\nb", "= 1 1 a | = 2 2 b", 0, 0, 0 },
        { lines({ "a", "b" }), "a", "= 1 1 a | - 2 . b", 0, 1, 0 },
        { "a", lines({ "n", "a", "b" }), "+ . 1 n | = 1 2 a | + . 3 b", 2, 0, 0 },
        { lines({ "1", "2", "3" }), lines({ "x", "y", "z" }),
            "~ 1 . 1 | ~ . 1 x | ~ 2 . 2 | ~ . 2 y | ~ 3 . 3 | ~ . 3 z", 0, 0, 3 },
        { lines({ "a", "b", "c" }), lines({ "a", "x" }), "= 1 1 a | ~ 2 . b | ~ . 2 x | - 3 . c", 0, 1, 1 },
        // Canonically equivalent lines are equal: "é" composed against "e" and a combining accent.
        { QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), "= 1 1 caf\u00e9", 0, 0, 0 },
    };
    for (const auto &c : cases) {
        const auto [diffLines, summary] = QHLineDiff::diff(c.mine, c.theirs);
        EXPECT_EQ(describe(diffLines), QString::fromUtf8(c.lines)) << c.mine.toStdString();
        EXPECT_EQ(summary, QHLineDiff::DiffSummary(c.added, c.deleted, c.modified)) << c.mine.toStdString();
        EXPECT_EQ(summary.identical, c.added + c.deleted + c.modified == 0);
    }
}

TEST(QHLineDiff, WordChangesMarkOnlyChangedTokens)
{
    // Letters, digits, hyphens and underscores form one token, while each space or punctuation
    // mark stands alone. That is why "a  b" against "a b" marks a single space, and "foo-bar_2x"
    // is replaced whole.
    const struct {
        QString mine, theirs;
        QStringList mineWords, theirWords;
    } cases[] = {
        { "the cat sat", "the dog sat", { "cat" }, { "dog" } },
        { "abc", "abc def", {}, { " ", "def" } },
        { "line\r", "line", { "\r" }, {} },
        { "foo-bar_2x", "foo-bar_2y", { "foo-bar_2x" }, { "foo-bar_2y" } },
        { "foo.bar", "foo,bar", { "." }, { "," } },
        { "a  b", "a b", { " " }, {} },
        // A flag of two regional indicators is one character; a combining accent stays with its letter.
        { QStringLiteral("go \U0001F1E9\U0001F1EA!"), QStringLiteral("go \U0001F1EB\U0001F1F7!"),
            { QStringLiteral("\U0001F1E9\U0001F1EA") }, { QStringLiteral("\U0001F1EB\U0001F1F7") } },
        { QStringLiteral("re\u0301sume\u0301 x"), QStringLiteral("resume x"), { QStringLiteral("re\u0301sume\u0301") },
            { "resume" } },
    };
    for (const auto &c : cases) {
        const auto [diffLines, summary] = QHLineDiff::diff(c.mine, c.theirs);
        // Fatal, because the checks below index both lines.
        ASSERT_EQ(diffLines.size(), 2) << c.mine.toStdString();
        EXPECT_EQ(summary.linesModified, 1);
        EXPECT_EQ(wordTexts(diffLines[0]), c.mineWords) << c.mine.toStdString();
        EXPECT_EQ(wordTexts(diffLines[1]), c.theirWords) << c.theirs.toStdString();
        for (const auto &change : *diffLines[0].wordChanges)
            EXPECT_EQ(change.type, Type::delete_);
        for (const auto &change : *diffLines[1].wordChanges)
            EXPECT_EQ(change.type, Type::insert);
    }
}

TEST(QHLineDiff, CrLfLinesAgainstLfLinesAreReplacedByTheCarriageReturnAlone)
{
    const auto [diffLines, summary] = QHLineDiff::diff("one\r\ntwo\r\n", "one\ntwo\n");
    EXPECT_EQ(summary, QHLineDiff::DiffSummary(0, 0, 2));
    // Each replaced pair is mine's line followed by theirs, hence the step of two.
    for (qsizetype i = 0; i < diffLines.size(); i += 2) {
        EXPECT_EQ(wordTexts(diffLines[i]), QStringList { "\r" });
        // Theirs has a list of word changes, but an empty one: it lacks the carriage return and
        // adds nothing.
        EXPECT_TRUE(diffLines[i + 1].wordChanges->isEmpty());
    }
}

TEST(QHLineDiff, MergesIntoResolvedChunksAndOneLineConflicts)
{
    const auto merged = QHLineDiff::merge(lines({ "a", "b", "c" }), lines({ "a", "x", "c", "d" }));
    // The equal line c and the inserted d need no decision, so they join into one resolved chunk.
    EXPECT_EQ(
        merged.chunks, (QList<Chunk> { Chunk::resolved("a"), Chunk::conflict(0, "b", "x"), Chunk::resolved("c\nd") }));
    EXPECT_EQ(merged.conflictCount(), 1);
    EXPECT_FALSE(merged.isClean());
    // A conflict without a choice falls back to mine, and so does an unknown choice such as
    // "neither" below. For "both", mine comes before theirs.
    EXPECT_EQ(merged.buildText({}), "a\nb\nc\nd");
    EXPECT_EQ(merged.buildText({ { 0, "theirs" } }), "a\nx\nc\nd");
    EXPECT_EQ(merged.buildText({ { 0, "both" } }), "a\nb\nx\nc\nd");
    EXPECT_EQ(merged.buildText({ { 0, "neither" } }), "a\nb\nc\nd");

    const auto empty = QHLineDiff::merge("", "");
    EXPECT_EQ(empty.chunks, QList<Chunk> { Chunk::resolved("") });
    EXPECT_EQ(empty.buildText({}), "");

    // A line only mine has stays in the merged text.
    const auto deleted = QHLineDiff::merge("a\nb", "a");
    EXPECT_EQ(deleted.chunks, QList<Chunk> { Chunk::resolved("a\nb") });
    EXPECT_TRUE(deleted.isClean());

    EXPECT_EQ(QHLineDiff::merge("a\nb\n", "a\nb").buildText({}), "a\nb");

    // Three changed lines in a row become three conflicts with their own indexes, so they can be
    // decided one by one. Below, conflict 0 defaults to mine, 1 takes theirs and 2 keeps both,
    // which gives 1, y, 3, z between the equal lines.
    const auto block = QHLineDiff::merge(lines({ "k", "1", "2", "3", "k" }), lines({ "k", "x", "y", "z", "k" }));
    EXPECT_EQ(block.chunks,
        (QList<Chunk> { Chunk::resolved("k"), Chunk::conflict(0, "1", "x"), Chunk::conflict(1, "2", "y"),
            Chunk::conflict(2, "3", "z"), Chunk::resolved("k") }));
    EXPECT_EQ(block.buildText({ { 1, "theirs" }, { 2, "both" } }), "k\n1\ny\n3\nz\nk");
}

// Random texts over a small alphabet of lines, so that many equally short scripts exist: the
// results must follow from the texts, whichever script the diff takes.
TEST(QHLineDiff, RandomTextsKeepBothSidesAndAShortestScript)
{
    // The fixed seed produces the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    const QStringList alphabet { "a", "b", "c", "", "a b", "d" };
    const auto randomLines = [&] {
        QStringList out;
        // The upper bound is exclusive, so a text has from 0 to 11 lines.
        const int count = random.bounded(0, 12);
        for (int i = 0; i < count; ++i)
            out.append(alphabet[random.bounded(int(alphabet.size()))]);
        return out;
    };
    for (int round = 0; round < 500; ++round) {
        const QStringList mineLines = randomLines();
        const QStringList theirLines = randomLines();
        const QString mine = mineLines.join('\n');
        const QString theirs = theirLines.join('\n');
        const auto [diffLines, summary] = QHLineDiff::diff(mine, theirs);

        // Equal lines go to both sides, the others to the side they came from. A replaced line is
        // assigned by the line number it carries.
        QStringList mineSide, theirSide;
        for (qsizetype i = 0; i < diffLines.size(); ++i) {
            const Line &line = diffLines[i];
            if (line.type == Type::equal || line.type == Type::delete_
                || (line.type == Type::replace && line.myLineNumber))
                mineSide.append(line.text);
            if (line.type == Type::equal || line.type == Type::insert
                || (line.type == Type::replace && line.theirLineNumber))
                theirSide.append(line.text);
            // A deletion directly followed by an insertion should have been paired as a
            // replacement.
            if (i > 0) {
                EXPECT_FALSE(diffLines[i - 1].type == Type::delete_ && line.type == Type::insert);
            }
        }
        // Compared with the split text and not with the generated list, because the two can
        // differ: an empty list becomes one empty line, and a final empty item is lost as a
        // trailing line feed.
        EXPECT_EQ(mineSide, QHLineDiff::splitLines(mine));
        EXPECT_EQ(theirSide, QHLineDiff::splitLines(theirs));
        const int common = lcsLength(QHLineDiff::splitLines(mine), QHLineDiff::splitLines(theirs));
        // Lines outside a longest common subsequence are exactly those a shortest script must
        // touch, for example 3 - 2 = 1 of mine for a, b, c against a, x, c, d.
        EXPECT_EQ(summary.linesDeleted + summary.linesModified, QHLineDiff::splitLines(mine).size() - common);
        EXPECT_EQ(summary.linesAdded + summary.linesModified, QHLineDiff::splitLines(theirs).size() - common);

        const auto merged = QHLineDiff::merge(mine, theirs);
        QMap<int, QString> allTheirs, allBoth;
        for (int i = 0; i < merged.conflictCount(); ++i) {
            allTheirs.insert(i, "theirs");
            allBoth.insert(i, "both");
        }
        const QStringList keptMine = merged.buildText({}).split('\n');
        const QStringList keptTheirs = merged.buildText(allTheirs).split('\n');
        // A subsequence and not equality, since the merge also keeps lines that exist on one side
        // alone, whichever side is chosen.
        EXPECT_TRUE(isSubsequence(QHLineDiff::splitLines(mine), keptMine)) << mine.toStdString();
        EXPECT_TRUE(isSubsequence(QHLineDiff::splitLines(theirs), keptTheirs)) << theirs.toStdString();
        const QStringList keptBoth = merged.buildText(allBoth).split('\n');
        EXPECT_TRUE(isSubsequence(QHLineDiff::splitLines(mine), keptBoth));
        EXPECT_TRUE(isSubsequence(QHLineDiff::splitLines(theirs), keptBoth));
        // Where every change is a pair of lines, picking one side throughout rebuilds it exactly.
        if (summary.linesAdded == 0 && summary.linesDeleted == 0) {
            EXPECT_EQ(keptMine, QHLineDiff::splitLines(mine));
            EXPECT_EQ(keptTheirs, QHLineDiff::splitLines(theirs));
        }
    }
}

TEST(QHLineDiff, LargeNotesDiffInTheBackground)
{
    QStringList mine, theirs;
    for (int i = 0; i < 10000; ++i) {
        mine.append(QStringLiteral("line %1 of the note").arg(i));
        // Every tenth line differs, from 0 to 9990, which makes 1000 changes. Equal lines separate
        // them, so each forms a pair of its own, counted as modified here and as one conflict in
        // the merge below.
        theirs.append(i % 10 == 0 ? QStringLiteral("changed %1").arg(i) : mine.last());
    }
    auto future = QHLineDiff::diffInBackground(mine.join('\n'), theirs.join('\n'));
    future.waitForFinished();
    EXPECT_EQ(future.result().summary, QHLineDiff::DiffSummary(0, 0, 1000));
    auto merged = QHLineDiff::mergeInBackground(mine.join('\n'), theirs.join('\n'));
    merged.waitForFinished();
    EXPECT_EQ(merged.result().conflictCount(), 1000);
}
