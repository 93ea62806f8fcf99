/*
 * Keeps a styled string as two parallel structures: m_text holds the characters cut into pieces,
 * m_runs the attributes as run lengths. Each edit has to change both by the same number of UTF-16
 * units, or attributes slide off their characters. replaceText changes m_text alone, so its
 * callers bring m_runs into step themselves. Public edits first clip the range with qhRangeWithin
 * and then use that one range for both structures. CharacterReader reads ranges piece by piece and
 * remembers where it was, so nearby reads need no new search.
 */
#include "QHMutableAttributedString.h"

#include <optional>

// m_runs already spans the whole text from the start, so only the characters are still to be put
// in.
QHMutableAttributedString::QHMutableAttributedString(const QString &text, const QVariantMap &attributes)
    : m_runs(text.size(), attributes)
{
    replaceText(0, 0, text);
}

namespace {

// Runs in text order and apart, as a styled string keeps them, as lengths one after another, the
// stretches between them unstyled; none when they overlap or go back.
std::optional<std::vector<QHAttributeRuns::Run>> runsInOrder(const QHAttributedString &attributedString)
{
    const qsizetype length = attributedString.length();
    std::vector<QHAttributeRuns::Run> runs;
    // Room for a gap before every run and one tail. With length 10 and runs {2, 3} and {5, 1} the
    // result is 2 unstyled, 3, 1 and 4 unstyled, which adds up to 10.
    runs.reserve(size_t(attributedString.runs().size()) * 2 + 1);
    qsizetype at = 0;
    for (const QHAttributedString::Run &run : attributedString.runs()) {
        const QHRange range = qhRangeWithin(run.range, length);
        if (range.length <= 0)
            continue;
        // Runs that merely touch are in order; only a start before the previous end fails. Empty
        // runs were skipped above and cannot cause a failure.
        if (range.location < at)
            return std::nullopt;
        if (range.location > at)
            runs.push_back({ range.location - at, {} });
        runs.push_back({ range.length, run.attributes });
        at = range.end();
    }
    if (at < length)
        runs.push_back({ length - at, {} });
    return runs;
}

} // namespace

QHMutableAttributedString::QHMutableAttributedString(const QHAttributedString &attributedString)
{
    const QString &text = attributedString.string();
    replaceText(0, 0, text);
    // Runs in order go in as they stand in one change; others are laid over one another in turn.
    if (std::optional<std::vector<QHAttributeRuns::Run>> runs = runsInOrder(attributedString)) {
        m_runs.replace({ 0, 0 }, std::move(*runs));
        return;
    }
    // Sized to the whole text first, so that each run has a stretch to be laid on; where runs
    // overlap, the later one is applied over the earlier.
    m_runs = QHAttributeRuns(text.size());
    for (const QHAttributedString::Run &run : attributedString.runs())
        m_runs.setAttributes(run.attributes, qhRangeWithin(run.range, length()));
}

void QHMutableAttributedString::replaceText(qsizetype from, qsizetype to, const QString &text)
{
    // An edit inside one piece that leaves it no longer than a piece may be makes that piece
    // again as one string, rather than cutting it at both edges and joining the parts.
    if (from < m_text.length()) {
        const QHSpanList<TextTraits>::Position at = m_text.find(from);
        const QStringView piece = m_text.at(at);
        const qsizetype pieceEnd = m_text.end(at);
        // For a piece of 10 starting at 20, replacing 23 to 25 with 4 characters makes 10 - 2 + 4
        // = 12: the first 3 old characters, the new 4, then the old ones from offset 5.
        const qsizetype madeLength = piece.size() - (to - from) + text.size();
        if (to <= pieceEnd && madeLength <= TextTraits::kMaxPieceLength) {
            // Built completely before m_text changes, because piece is only a view of the string
            // about to be replaced.
            QString made;
            made.reserve(madeLength);
            made.append(piece.first(from - at.start)).append(text).append(piece.sliced(to - at.start));
            // A piece that grows can join a neighbour only where the piece it replaces could have:
            // it takes that one's place alone, and the rest of its block stays as it is.
            if (madeLength >= piece.size()) {
                m_text.replaceAt(at, std::move(made));
                return;
            }
            // When nothing is left an empty range is passed, so no piece of length zero enters the
            // list.
            m_text.replace(at.start, pieceEnd, &made, &made + (made.isEmpty() ? 0 : 1));
            return;
        }
    }
    // A deletion and a text of one piece allocate no list of pieces.
    if (text.size() <= TextTraits::kMaxPieceLength) {
        QString piece = text;
        m_text.replace(from, to, &piece, &piece + (piece.isEmpty() ? 0 : 1));
        return;
    }
    std::vector<QString> pieces;
    pieces.reserve(size_t(text.size() / TextTraits::kMaxPieceLength + 1));
    // Pieces are cut by UTF-16 count alone, so a surrogate pair can straddle two of them; code
    // that looks at single pieces must not expect whole characters.
    for (qsizetype at = 0; at < text.size(); at += TextTraits::kMaxPieceLength)
        pieces.push_back(text.mid(at, TextTraits::kMaxPieceLength));
    m_text.replace(from, to, std::move(pieces));
}

// Builds a new flat copy of the whole text on every call; characterAt, substring or a
// CharacterReader avoid that for small reads.
QString QHMutableAttributedString::string() const
{
    QString out;
    out.reserve(length());
    m_text.forEach([&](const QString &piece) { out.append(piece); });
    return out;
}

QString QHMutableAttributedString::substring(QHRange range) const
{
    range = qhRangeWithin(range, length());
    QString out;
    out.reserve(range.length);
    for (const QString &piece : m_text.slice(range.location, range.end()))
        out.append(piece);
    return out;
}

QChar QHMutableAttributedString::characterAt(qsizetype index) const
{
    Q_ASSERT_X(index >= 0 && index < length(), "QHMutableAttributedString::characterAt", "index outside the text");
    // Covers builds where the assertion is compiled out: an index outside the text gives a null
    // QChar.
    if (index < 0 || index >= length())
        return {};
    const auto at = m_text.find(index);
    return m_text.at(at).at(index - at.start);
}

void QHMutableAttributedString::replaceCharacters(QHRange range, const QString &string)
{
    range = qhRangeWithin(range, length());
    // Asked before the edit, while the runs still describe the old text. Replacing {3, 2} with 4
    // characters then lengthens both text and runs by 2.
    const QVariantMap attributes = m_runs.attributesForReplacing(range);
    replaceText(range.location, range.end(), string);
    m_runs.replace(range, string.size(), attributes);
}

void QHMutableAttributedString::replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString)
{
    range = qhRangeWithin(range, length());
    const qsizetype inserted = attributedString.length();
    // Taken before the change, so that a string may be put into itself.
    std::vector<QString> text = attributedString.m_text.slice(0, inserted);
    std::vector<QHAttributeRuns::Run> runs = attributedString.m_runs.slice({ 0, inserted });
    m_text.replace(range.location, range.end(), std::move(text));
    m_runs.replace(range, std::move(runs));
}

void QHMutableAttributedString::replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString)
{
    // takeAll would empty the very string being edited, so putting a string into itself goes
    // through the copying overload, which slices first.
    if (&attributedString == this) {
        replaceCharacters(range, std::as_const(attributedString));
        return;
    }
    range = qhRangeWithin(range, length());
    m_text.replace(range.location, range.end(), attributedString.m_text.takeAll());
    m_runs.replace(range, attributedString.m_runs.takeAll());
}

void QHMutableAttributedString::replaceCharacters(QHRange range, const QHAttributedString &attributedString)
{
    std::optional<std::vector<QHAttributeRuns::Run>> runs = runsInOrder(attributedString);
    if (!runs) {
        // Overlapping or unordered runs are first flattened by the converting constructor, and the
        // temporary's pieces and runs are then moved in.
        replaceCharacters(range, QHMutableAttributedString(attributedString));
        return;
    }
    range = qhRangeWithin(range, length());
    replaceText(range.location, range.end(), attributedString.string());
    // The lengths from runsInOrder add up to the length of the inserted text, gaps included, which
    // keeps m_runs as long as m_text.
    m_runs.replace(range, std::move(*runs));
}

// Tries the remembered piece, then the one after it, and only then searches the list, so reading
// forward through the text rarely needs a search.
void QHMutableAttributedString::CharacterReader::seek(qsizetype location)
{
    if (m_placed && location >= m_at.start) {
        if (location < m_text.end(m_at))
            return;
        // The step is tried on a copy, so m_at still names a good place if the next piece does not
        // hold location.
        QHSpanList<TextTraits>::Position next = m_at;
        if (m_text.next(next) && location < m_text.end(next)) {
            m_at = next;
            return;
        }
    }
    m_at = m_text.find(location);
    m_placed = true;
}

// Hands visit the range in parts, each within one piece, with its offset from the range's start,
// and stops with false once visit returns false. With pieces 0 to 8 and 8 to 16, the range {5, 6}
// gives 3 characters at offset 0 and 3 at offset 3. The range is not clipped here, so it must lie
// inside the text.
template <typename Visit> bool QHMutableAttributedString::CharacterReader::forEachPart(QHRange range, Visit visit)
{
    for (qsizetype at = range.location; at < range.end();) {
        seek(at);
        const QString &piece = m_text.at(m_at);
        const qsizetype from = at - m_at.start;
        const qsizetype length = std::min(piece.size() - from, range.end() - at);
        if (!visit(QStringView(piece).sliced(from, length), at - range.location))
            return false;
        at += length;
    }
    return true;
}

bool QHMutableAttributedString::CharacterReader::matches(QHRange range, QStringView expected)
{
    // Equal lengths also keep the slices of expected below within its bounds; two empty ones match
    // without a visit.
    if (range.length != expected.size())
        return false;
    return forEachPart(
        range, [&](QStringView part, qsizetype offset) { return part == expected.sliced(offset, part.size()); });
}

QString QHMutableAttributedString::CharacterReader::read(QHRange range)
{
    QString out;
    out.reserve(range.length);
    forEachPart(range, [&](QStringView part, qsizetype) {
        out.append(part);
        return true;
    });
    return out;
}

void QHMutableAttributedString::append(const QHMutableAttributedString &attributedString)
{
    // An empty range at the end makes the replacement a pure insertion, and appending a string to
    // itself works because that overload copies before it changes anything.
    replaceCharacters({ length(), 0 }, attributedString);
}

QHMutableAttributedString QHMutableAttributedString::attributedSubstring(QHRange range) const
{
    range = qhRangeWithin(range, length());
    QHMutableAttributedString out;
    // The same clipped range is sliced from both structures, so the new string starts with text
    // and runs of equal length.
    out.m_text.replace(0, 0, m_text.slice(range.location, range.end()));
    out.m_runs.replace({ 0, 0 }, m_runs.slice(range));
    return out;
}

bool operator==(const QHMutableAttributedString &a, const QHMutableAttributedString &b)
{
    // Equal texts may be cut into different pieces, so the flat strings are compared, last,
    // because building them copies both texts.
    return a.length() == b.length() && a.m_runs == b.m_runs && a.string() == b.string();
}
