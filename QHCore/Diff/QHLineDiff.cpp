/*
 * Turns two texts into a list of line records, and that list into chunks for a merge. Each
 * distinct line gets a number, the edit script over those numbers marks what only one side has,
 * and a walk with one cursor per text turns the marks into records. Replaced lines run through the
 * same numbering and script once more, token by token, for their word changes. merge works only
 * from the records of diff and depends on the two halves of a replacement being neighbours, mine
 * first. The functions share no state, so the background variants can run them unchanged on a pool
 * thread.
 */
#include "QHCore/Diff/QHLineDiff.h"

#include "QHCore/Diff/QHLineDiffScript.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QPromise>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <memory>

namespace {

// Below U+0300 nothing composes or decomposes, so such text is its own canonical form.
bool isTriviallyCanonical(QStringView text)
{
    // One code unit at or above U+0300 is enough to send the text to full normalisation;
    // surrogates lie above that bound too, so they are covered without being decoded.
    for (QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

// Gives canonically equivalent texts one number, so the edit script compares integers. Keys are
// views into the texts being compared (or into normal forms kept here), so interning copies
// nothing; the texts must outlive the interner.
class Interner {
public:
    explicit Interner(qsizetype expected) { numbers.reserve(expected); }

    // Numbers are handed out in order of first appearance, so "a", "b", "a" give 0, 1, 0. They
    // mean something only within one interner, which is why both sides of a comparison must go
    // through the same one.
    int operator()(QStringView text)
    {
        QStringView key = text;
        if (!isTriviallyCanonical(text)) {
            const QString normal = QHUnicode::canonical(text.toString());
            if (normal != text) {
                // `normal` ends with this block, so the key has to view the copy held in the list.
                // Text that is already in normal form keeps the view into the caller's string.
                normalForms.append(normal);
                key = normalForms.last();
            }
        }
        const auto found = numbers.constFind(key);
        if (found != numbers.constEnd())
            return *found;
        const int number = int(numbers.size());
        numbers.insert(key, number);
        return number;
    }

private:
    QHash<QStringView, int> numbers;
    // QString data stays where it is when the list grows, so views into it stay valid.
    QList<QString> normalForms;
};

// With the hyphen counted in, "well-known" changes as one token, while the dot in "a.b" is a token
// of its own.
bool isWordCharacter(char32_t c)
{
    return c == U'_' || c == U'-' || QHUnicode::isLetter(c) || QHUnicode::isNumber(c);
}

// `at` must lie inside the text. A surrogate without its partner is returned as its bare value
// instead of being joined with whatever follows.
char32_t firstScalar(const QString &text, qsizetype at)
{
    const QChar high = text.at(at);
    if (high.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(at + 1));
    return high.unicode();
}

// Start offsets of the user-perceived characters, with the text's length as the last entry.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> boundaries;
    boundaries.reserve(text.size() + 1);
    if (isTriviallyCanonical(text)) {
        // A line holds no line feed, so below U+0300 every code unit is a character of its own.
        for (qsizetype i = 0; i <= text.size(); ++i)
            boundaries.append(i);
        // An empty text ends up here with the single entry 0, so a loop over neighbouring
        // boundaries has nothing to do.
        return boundaries;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    boundaries.append(0);
    while (finder.toNextBoundary() != -1)
        boundaries.append(finder.position());
    if (boundaries.last() != text.size())
        boundaries.append(text.size());
    return boundaries;
}

// `changed` runs parallel to `tokens` and must hold one flag for each of them.
QList<QHLineDiff::WordChange> changedTokens(
    const QList<QHRange> &tokens, const std::vector<bool> &changed, QHLineDiff::ChangeType type)
{
    QList<QHLineDiff::WordChange> result;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (changed[i])
            result.append({ tokens[i], type });
    }
    return result;
}

// Appends both halves in one step so that nothing can come between them. The word changes are set
// even when the list is empty, which tells a replace line from the other types.
void appendReplacePair(
    QList<QHLineDiff::DiffLine> &out, const QHLineDiff::DiffLine &mine, const QHLineDiff::DiffLine &theirs)
{
    auto [mineChanges, theirChanges] = QHLineDiff::wordChanges(mine.text, theirs.text);
    out.append({ QHLineDiff::ChangeType::replace, mine.myLineNumber, std::nullopt, mine.text, mineChanges });
    out.append({ QHLineDiff::ChangeType::replace, std::nullopt, theirs.theirLineNumber, theirs.text, theirChanges });
}

// Pairs every run of delete lines that stands directly before a run of insert lines.
QList<QHLineDiff::DiffLine> pairingRuns(const QList<QHLineDiff::DiffLine> &lines)
{
    using Type = QHLineDiff::ChangeType;
    QList<QHLineDiff::DiffLine> out;
    out.reserve(lines.size());
    qsizetype i = 0;
    while (i < lines.size()) {
        if (lines[i].type != Type::delete_) {
            out.append(lines[i++]);
            continue;
        }
        qsizetype deletesEnd = i;
        while (deletesEnd < lines.size() && lines[deletesEnd].type == Type::delete_)
            ++deletesEnd;
        qsizetype insertsEnd = deletesEnd;
        while (insertsEnd < lines.size() && lines[insertsEnd].type == Type::insert)
            ++insertsEnd;
        // The runs are paired by position as far as the shorter one goes: three deletes before one
        // insert give one replace pair, then the two deletes left over. An insert run that comes
        // first stays as it is.
        const qsizetype pairs = std::min(deletesEnd - i, insertsEnd - deletesEnd);
        for (qsizetype p = 0; p < pairs; ++p)
            appendReplacePair(out, lines[i + p], lines[deletesEnd + p]);
        for (qsizetype r = i + pairs; r < deletesEnd; ++r)
            out.append(lines[r]);
        for (qsizetype r = deletesEnd + pairs; r < insertsEnd; ++r)
            out.append(lines[r]);
        i = insertsEnd;
    }
    return out;
}

// `work` runs after this function has returned, so it must own what it reads. QPromise can only be
// moved; holding it through a shared pointer keeps the lambda copyable and the promise alive until
// the work is done.
template <typename T, typename Work> QFuture<T> runInPool(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    // The future is taken and the promise started before the work is queued, so the caller gets a
    // running future even while the task still waits for a thread.
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

QStringList QHLineDiff::splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" gives "a" and "b", the same lines as "a\nb", so a closing line feed alone is no
    // difference. The size check keeps the one empty line of an empty text, and only one trailing
    // entry goes: "a\n\n" still ends with an empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The tokens cover the line in order and without gaps: "a-b, c" gives (0,3), (3,1), (4,1) and
// (5,1) as start and length. The first code point alone decides whether a character belongs to a
// word, so a combining mark stays with its letter.
QList<QHRange> QHLineDiff::tokenRanges(const QString &line)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(line);
    QList<QHRange> tokens;
    qsizetype runStart = -1;
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const qsizetype start = boundaries[i];
        if (isWordCharacter(firstScalar(line, start))) {
            if (runStart < 0)
                runStart = start;
            continue;
        }
        // The open run is closed before the character that ended it is added; otherwise the ranges
        // would be out of text order.
        if (runStart >= 0) {
            tokens.append({ runStart, start - runStart });
            runStart = -1;
        }
        tokens.append({ start, boundaries[i + 1] - start });
    }
    if (runStart >= 0)
        tokens.append({ runStart, line.size() - runStart });
    return tokens;
}

// "red cat" against "red dog" becomes 0 1 2 against 0 1 3, so the result is one deleted and one
// inserted range, both at 4 with length 3. The script's flags follow token order, which lets them
// be matched back to the ranges by index.
std::pair<QList<QHLineDiff::WordChange>, QList<QHLineDiff::WordChange>> QHLineDiff::wordChanges(
    const QString &mine, const QString &theirs)
{
    const QList<QHRange> mineTokens = tokenRanges(mine);
    const QList<QHRange> theirTokens = tokenRanges(theirs);
    Interner intern(mineTokens.size() + theirTokens.size());
    std::vector<int> a, b;
    a.reserve(mineTokens.size());
    b.reserve(theirTokens.size());
    for (const QHRange &token : mineTokens)
        a.push_back(intern(QStringView(mine).mid(token.location, token.length)));
    for (const QHRange &token : theirTokens)
        b.push_back(intern(QStringView(theirs).mid(token.location, token.length)));
    const auto script = QHLineDiffScript::compute(a, b);
    return { changedTokens(mineTokens, script.removed, ChangeType::delete_),
        changedTokens(theirTokens, script.inserted, ChangeType::insert) };
}

QHLineDiff::Comparison QHLineDiff::diff(const QString &mine, const QString &theirs)
{
    const QStringList mineLines = splitLines(mine);
    const QStringList theirLines = splitLines(theirs);
    // The interner's keys are views into these two lists, so both must stay alive and unmodified
    // while it is in use.
    Interner intern(mineLines.size() + theirLines.size());
    std::vector<int> a, b;
    a.reserve(mineLines.size());
    b.reserve(theirLines.size());
    for (const QString &line : mineLines)
        a.push_back(intern(line));
    for (const QString &line : theirLines)
        b.push_back(intern(line));
    const auto script = QHLineDiffScript::compute(a, b);
    const bool nothingInserted
        = std::find(script.inserted.begin(), script.inserted.end(), true) == script.inserted.end();

    const qsizetype mineCount = mineLines.size();
    const qsizetype theirCount = theirLines.size();
    const auto deleteLine = [&](qsizetype l) {
        return DiffLine { ChangeType::delete_, int(l + 1), std::nullopt, mineLines[l], std::nullopt };
    };
    const auto insertLine = [&](qsizetype m) {
        return DiffLine { ChangeType::insert, std::nullopt, int(m + 1), theirLines[m], std::nullopt };
    };

    QList<DiffLine> walked;
    walked.reserve(mineCount + theirCount);
    qsizetype l = 0, m = 0;
    // The script leaves equally many lines unmarked on both sides and in the same order, so once
    // the marked lines are used up the two cursors stand on a common line. For "a", "b", "c"
    // against "a", "x", "c" the walk gives equal, a replace pair, equal.
    while (l < mineCount || m < theirCount) {
        const bool removed = l < mineCount && script.removed[l];
        const bool inserted = m < theirCount && script.inserted[m];
        if (removed && nothingInserted) {
            walked.append(deleteLine(l++));
        } else if (removed && inserted) {
            // Marked lines on both sides at the same point are paired one by one, however little
            // they resemble each other. With two removed lines against one inserted, the first
            // makes the pair and the second becomes a plain delete on the next round.
            appendReplacePair(walked, deleteLine(l++), insertLine(m++));
        } else if (removed) {
            walked.append(deleteLine(l++));
        } else if (inserted) {
            walked.append(insertLine(m++));
        } else if (l < mineCount && m < theirCount) {
            // The sides may differ in normalisation form here; the record carries mine's spelling.
            walked.append({ ChangeType::equal, int(l + 1), int(m + 1), mineLines[l], std::nullopt });
            ++l;
            ++m;
        } else if (l < mineCount) {
            walked.append(deleteLine(l++));
        } else {
            walked.append(insertLine(m++));
        }
    }

    Comparison result { pairingRuns(walked), {} };
    int added = 0, deleted = 0, replaced = 0;
    for (const DiffLine &line : result.lines) {
        added += line.type == ChangeType::insert;
        deleted += line.type == ChangeType::delete_;
        replaced += line.type == ChangeType::replace;
    }
    // A replacement stands in the list as two lines, so the count is halved to give pairs.
    result.summary = DiffSummary(added, deleted, replaced / 2);
    return result;
}

// A line that one side lacks joins the agreed text: mine "a", "b" against theirs "a" merges
// without conflict to "a\nb". Only replace pairs become conflicts.
QHLineDiff::MergeResult QHLineDiff::merge(const QString &mine, const QString &theirs)
{
    const QList<DiffLine> lines = diff(mine, theirs).lines;
    MergeResult result;
    QStringList pending;
    int nextConflict = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DiffLine &line = lines[i];
        if (line.type != ChangeType::replace) {
            // Lines only one side has are kept, so no text is lost before the user chooses.
            pending.append(line.text);
            continue;
        }
        // Text gathered so far must go out before the conflict to keep the chunks in text order.
        // The test is on the list, not on the joined text, so a single blank line still makes a
        // chunk and is not lost.
        if (!pending.isEmpty()) {
            result.chunks.append(MergeChunk::resolved(pending.join(QLatin1Char('\n'))));
            pending.clear();
        }
        // The next record is theirs' half of the pair; the extra step at the end of the loop body
        // keeps it from being read as a conflict of its own.
        const QString theirLine = i + 1 < lines.size() ? lines[i + 1].text : QString();
        result.chunks.append(MergeChunk::conflict(nextConflict++, line.text, theirLine));
        ++i;
    }
    if (!pending.isEmpty())
        result.chunks.append(MergeChunk::resolved(pending.join(QLatin1Char('\n'))));
    return result;
}

int QHLineDiff::MergeResult::conflictCount() const
{
    return int(std::count_if(chunks.begin(), chunks.end(), [](const MergeChunk &c) { return c.isConflict(); }));
}

// Chunks hold no line feed at their end, so the join puts exactly one between neighbours, and
// "both" has to add the one between its two lines itself.
QString QHLineDiff::MergeResult::buildText(const QMap<int, QString> &choices) const
{
    QStringList pieces;
    pieces.reserve(chunks.size());
    for (const MergeChunk &chunk : chunks) {
        if (!chunk.isConflict()) {
            pieces.append(chunk.text);
            continue;
        }
        const QString choice = choices.value(chunk.index);
        if (choice == QLatin1String("theirs"))
            pieces.append(chunk.theirs);
        else if (choice == QLatin1String("both"))
            pieces.append(chunk.mine + QLatin1Char('\n') + chunk.theirs);
        else
            pieces.append(chunk.mine);
    }
    return pieces.join(QLatin1Char('\n'));
}

QFuture<QHLineDiff::Comparison> QHLineDiff::diffInBackground(const QString &mine, const QString &theirs)
{
    // The texts are captured by value, so the caller's strings may go away before the task runs.
    return runInPool<Comparison>([mine, theirs] { return diff(mine, theirs); });
}

QFuture<QHLineDiff::MergeResult> QHLineDiff::mergeInBackground(const QString &mine, const QString &theirs)
{
    // merge makes its own comparison, so no earlier diffInBackground is needed.
    return runInPool<MergeResult>([mine, theirs] { return merge(mine, theirs); });
}
