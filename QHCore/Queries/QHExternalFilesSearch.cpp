/*
 * Finds a plain or regular-expression query in one text and groups the matches by line. All
 * matches are collected first; one forward walk over the line table then gives each to the line it
 * starts on. The limit caps the lines returned, while the total counts every match. A Bike
 * document is turned into Markdown and then takes the same path.
 */
#include "QHExternalFilesSearch.h"

#include "QHCore/Bike/QHBikeMarkdown.h"

#include <QHash>

#include <algorithm>

namespace {

struct LineInfo {
    qsizetype number = 0;
    QHRange text;
    QHRange enclosing;
};

QList<QHRange> findMatches(const QString &text, const QHExternalFilesSearch::Mode &mode, const QString *foldedText)
{
    QList<QHRange> matches;
    if (const QString *query = std::get_if<QString>(&mode)) {
        if (query->isEmpty())
            return matches;
        // Comparing case foldings is what a case-insensitive search does, character by character;
        // searching the folded text for the folded query lets the plain search's fast path run.
        const QString folded = foldedText ? *foldedText : QHExternalFilesSearch::caseFolded(text);
        // Positions found in the folded text are used on the original, which works because
        // caseFolded keeps every position. A folded text passed in must therefore come from
        // caseFolded on this same text.
        const QString foldedQuery = QHExternalFilesSearch::caseFolded(*query);
        qsizetype from = 0;
        while (from <= folded.size()) {
            const qsizetype found = folded.indexOf(foldedQuery, from, Qt::CaseSensitive);
            if (found < 0)
                break;
            matches.append({ found, foldedQuery.size() });
            // Goes on after the match, so matches do not overlap: "aa" in "aaaa" is found at 0 and
            // 2.
            from = found + std::max<qsizetype>(foldedQuery.size(), 1);
        }
        return matches;
    }
    const QHRegex &regex = std::get<QHRegex>(mode);
    if (!regex.isValid())
        return matches;
    for (const QHRegex::Match &match : regex.allMatches(text))
        if (match.range().length > 0)
            matches.append(match.range());
    return matches;
}

QList<LineInfo> lines(const QString &text)
{
    QList<LineInfo> result;
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size) {
            const char16_t c = text.at(end).unicode();
            if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
                break;
            ++end;
        }
        qsizetype next = end;
        // "\r\n" is one terminator; counting it as two would add an empty line and shift the later
        // numbers.
        if (end < size)
            next = text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n' ? end + 2 : end + 1;
        result.append({ result.size() + 1, { start, end - start }, { start, next - start } });
        start = next;
    }
    if (result.isEmpty())
        result.append({ 1, { 0, size }, { 0, size } });
    return result;
}

} // namespace

QHExternalFilesSearch::FileResult QHExternalFilesSearch::searchText(
    const QString &text, const Mode &mode, qsizetype maxHits, const QString *foldedText)
{
    if (text.isEmpty())
        return FileResult::empty();
    const QList<QHRange> matches = findMatches(text, mode, foldedText);
    if (matches.isEmpty())
        return FileResult::empty();
    const QList<LineInfo> lineInfos = lines(text);

    // Hits by line index, beside the order in which they were opened.
    QHash<qsizetype, QList<QHRange>> rangesByLine;
    QList<qsizetype> hitLines;
    qsizetype cursor = 0;
    for (const QHRange &match : matches) {
        // The cursor never moves back, so matches must come in text order. One that starts on a
        // terminator stays with the line it ends.
        while (cursor + 1 < lineInfos.size() && match.location >= lineInfos.at(cursor).enclosing.end())
            ++cursor;
        const LineInfo &line = lineInfos.at(cursor);
        const qsizetype start = std::max<qsizetype>(match.location - line.text.location, 0);
        // A match running past its line is cut there: with line text {10, 3}, match {12, 5}
        // becomes {2, 1}. One starting on the terminator gets length 0.
        const qsizetype length = std::min(std::max<qsizetype>(line.text.length - start, 0), match.length);
        const QHRange range { start, length };
        if (const auto found = rangesByLine.find(cursor); found != rangesByLine.end()) {
            found->append(range);
        } else if (hitLines.size() < maxHits) {
            rangesByLine.insert(cursor, { range });
            hitLines.append(cursor);
        }
    }

    FileResult result;
    result.totalMatches = matches.size();
    result.hits.reserve(hitLines.size());
    for (const qsizetype index : std::as_const(hitLines)) {
        const LineInfo &line = lineInfos.at(index);
        result.hits.append({ line.number, text.mid(line.text.location, line.text.length), rangesByLine.value(index) });
    }
    return result;
}

// Folds one code unit to one and a surrogate pair to a pair, so the length stays the same. A
// character whose folding needs another number of units is kept as it is.
QString QHExternalFilesSearch::caseFolded(const QString &text)
{
    const qsizetype size = text.size();
    QString folded(size, Qt::Uninitialized);
    const auto *from = reinterpret_cast<const char16_t *>(text.utf16());
    auto *to = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, from[i + 1]));
            // True when the folded character also takes two units; otherwise the original pair is
            // copied.
            const bool fits = QChar::requiresSurrogates(f);
            to[i] = fits ? QChar::highSurrogate(f) : c;
            to[i + 1] = fits ? QChar::lowSurrogate(f) : from[i + 1];
            ++i;
        } else {
            const char32_t f = QChar::toCaseFolded(char32_t(c));
            to[i] = f <= 0xFFFF ? char16_t(f) : c;
        }
    }
    return folded;
}

QHExternalFilesSearch::FileResult QHExternalFilesSearch::searchBike(
    const QByteArray &data, const Mode &mode, qsizetype maxHits)
{
    // Line numbers and ranges in the hits refer to this Markdown, not to the bytes given. Data
    // that cannot be converted counts as having no matches.
    const std::optional<QString> markdown = QHBikeMarkdown::markdown(data);
    if (!markdown)
        return FileResult::empty();
    return searchText(*markdown, mode, maxHits);
}
