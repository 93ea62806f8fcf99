/*
 * Cuts the lines of a note that hold a search match into short plain snippets, and turns those
 * plans and the hits in external files into text with format runs. A text or regex search finds
 * its matches in the whole note, reduces them to distinct lines, trims each line and windows a
 * long one, then searches the shown piece again so that the highlights fit what is displayed. The
 * styling functions lay a base format first and put the emphasis on top. Cutting depends on its
 * arguments alone, while styling also reads the application's font, its palette and the shared
 * theme.
 */
#include "QHSearchSnippets.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Every non-overlapping occurrence of the query, letter case ignored.
QList<QHRange> occurrences(const QString &text, const QString &query)
{
    QList<QHRange> found;
    // An empty query matches with length 0, so the position below would not advance and the loop
    // would not end.
    if (query.isEmpty())
        return found;
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        found.append({ at, query.size() });
        // The search resumes behind the whole match: "aa" in "aaaa" is found at 0 and 2, not at 1.
        from = at + query.size();
    }
    return found;
}

QList<QHRange> regexRanges(const QString &text, const QHRegex &regex)
{
    QList<QHRange> found;
    for (const QHRegex::Match &match : regex.allMatches(text))
        found.append(match.range());
    return found;
}

// A cut never leaves half of a surrogate pair: the window narrows to whole pairs.
qsizetype startKeepingPairs(const QString &text, qsizetype start)
{
    if (start > 0 && start < text.size() && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
        return start + 1;
    return start;
}

// The same for an exclusive end: a cut at 300 that falls between two halves becomes 299 and drops
// the pair. An end at the text's size cuts nothing and stays.
qsizetype endKeepingPairs(const QString &text, qsizetype end)
{
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        return end - 1;
    return end;
}

qsizetype leadingBlanks(const QString &line)
{
    qsizetype lead = 0;
    while (lead < line.size()) {
        const QChar c = line.at(lead);
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            break;
        ++lead;
    }
    return lead;
}

// Both ranges are offsets into the whole text, so their difference places the match within its
// line.
struct Pick {
    QHRange line;
    QHRange match;
};

QList<Pick> distinctLines(const QString &text, const QList<QHRange> &matches, qsizetype maxLines)
{
    QList<Pick> picks;
    for (const QHRange &match : matches) {
        const QHRange line = QHSearchSnippets::lineRange(match, text);
        // Matches on a line already picked add nothing, so a pick keeps the first match of its
        // line and a long line is windowed around that one.
        if (std::any_of(picks.begin(), picks.end(), [&](const Pick &p) { return p.line == line; }))
            continue;
        picks.append({ line, match });
        if (picks.size() >= maxLines)
            break;
    }
    return picks;
}

// The window of a long trimmed line around a match at offset o with length n: [start, end).
std::pair<qsizetype, qsizetype> window(const QString &trimmed, qsizetype o, qsizetype n)
{
    // A negative o means that the match begins in the blanks trimmed off the front; it counts as
    // 0. In a line of 400 units, a match at 200 with length 5 gives 75 to 330, and one at 100
    // gives 0 to 230.
    const qsizetype g = std::max<qsizetype>(o, 0);
    const qsizetype start = o < QHSearchSnippets::windowContext ? 0 : g - QHSearchSnippets::windowContext;
    const qsizetype end = std::min<qsizetype>(g + n + QHSearchSnippets::windowContext, trimmed.size());
    return { startKeepingPairs(trimmed, start), endKeepingPairs(trimmed, end) };
}

QFont systemFont(int pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryLabel() { return QGuiApplication::palette().color(QPalette::PlaceholderText); }

QColor tertiaryLabel()
{
    QColor colour = secondaryLabel();
    // The factor applies to the opacity the palette colour already has, so 0.5 becomes 0.3.
    colour.setAlphaF(colour.alphaF() * 0.6);
    return colour;
}

QTextCharFormat format(int pointSize, const QColor &colour)
{
    QTextCharFormat f;
    f.setFont(systemFont(pointSize));
    f.setForeground(colour);
    return f;
}

QTextCharFormat emphasis()
{
    QTextCharFormat f;
    f.setFont(systemFont(12, QFont::Bold));
    f.setForeground(QGuiApplication::palette().color(QPalette::Text));
    f.setBackground(QHTheme::shared().color(QHColorRole::findHighlightBackground));
    return f;
}

} // namespace

void QHSearchStyledText::append(const QString &piece, const QTextCharFormat &format)
{
    if (piece.isEmpty())
        return;
    // The run is recorded before the text grows, because its start is the old length: adding "cde"
    // to "ab" gives a run at 2 of length 3.
    formats.append({ int(text.size()), int(piece.size()), format });
    text += piece;
}

void QHSearchStyledText::emphasise(QHRange range, const QTextCharFormat &format)
{
    // A range that does not fit the text is dropped whole, not shortened, and an empty one adds no
    // run.
    if (range.location < 0 || range.length <= 0 || range.end() > text.size())
        return;
    // Later ranges draw over earlier ones: the emphasis wins over the base style.
    formats.append({ int(range.location), int(range.length), format });
}

namespace QHSearchSnippets {

QHRange lineRange(QHRange range, const QString &text)
{
    // Both ends are clamped to the text first, so the character reads below stay in bounds. In
    // "ab\ncd\nef" a range at 4 of length 1 widens to 3 of length 2; a range across a line feed
    // yields all the lines it touches.
    qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    while (start > 0 && text.at(start - 1) != u'\n')
        --start;
    qsizetype end = std::clamp<qsizetype>(range.end(), start, text.size());
    while (end < text.size() && text.at(end) != u'\n')
        ++end;
    return { start, end - start };
}

std::optional<QHSnippetPlan> textSnippet(const QString &text, const QString &query)
{
    if (text.isEmpty() || query.isEmpty())
        return std::nullopt;
    const QList<Pick> picks = distinctLines(text, occurrences(text, query), maxTextLines);
    const qsizetype queryCharacters = QHUnicode::graphemeCount(query);
    QHSnippetPlan plan;
    for (qsizetype i = 0; i < picks.size(); ++i) {
        const Pick &pick = picks.at(i);
        if (i > 0)
            plan.text += u'\n';
        const QString line = text.mid(pick.line.location, pick.line.length);
        const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(line);
        if (trimmed.isEmpty())
            continue;
        QString piece = trimmed;
        bool cutStart = false;
        bool cutEnd = false;
        if (QHUnicode::graphemeCount(trimmed) >= longLine) {
            // The offset is moved from the whole text into the trimmed line: a line starting at 40
            // with three leading blanks and a match at 47 gives 4.
            const qsizetype o = pick.match.location - pick.line.location - leadingBlanks(line);
            const auto [start, end] = window(trimmed, o, queryCharacters);
            if (start >= end)
                continue;
            piece = trimmed.mid(start, end - start);
            cutStart = start > 0;
            cutEnd = end < trimmed.size();
        }
        // An ellipsis marks text left out on that side, be it other lines or a cut within this
        // one. In "a\nfoo\nb" the query "foo" shows "…foo…", while a short note of one line shows
        // none.
        const bool before = pick.line.location != 0 || cutStart;
        const bool after = cutEnd || pick.line.end() < text.size();
        const QString shown = (before ? ellipsis : QString()) + piece + (after ? ellipsis : QString());
        const qsizetype base = plan.text.size();
        // Searching the finished piece takes in the leading ellipsis and further matches on the
        // line; base then shifts the ranges behind the lines already in the plan.
        for (const QHRange &r : occurrences(shown, query))
            plan.highlights.append({ r.location + base, r.length });
        plan.text += shown;
    }
    if (plan.text.isEmpty())
        return std::nullopt;
    return plan;
}

std::optional<QHSnippetPlan> regexSnippet(const QString &text, const QHRegex &regex)
{
    if (text.isEmpty())
        return std::nullopt;
    QList<QHRange> matches = regexRanges(text, regex);
    if (matches.isEmpty())
        return std::nullopt;
    // The limit counts matches, not lines: if three of the first eight share a line, at most six
    // lines are shown.
    if (matches.size() > maxRegexMatches)
        matches.resize(maxRegexMatches);
    const QList<Pick> picks = distinctLines(text, matches, maxRegexMatches);
    QHSnippetPlan plan;
    for (qsizetype i = 0; i < picks.size(); ++i) {
        const Pick &pick = picks.at(i);
        if (i > 0)
            plan.text += u'\n';
        const QString line = text.mid(pick.line.location, pick.line.length);
        const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(line);
        if (trimmed.isEmpty())
            continue;
        // A line short enough to be shown whole gets no ellipsis here, even when other lines
        // surround it, unlike in textSnippet().
        QString shown = trimmed;
        if (QHUnicode::graphemeCount(trimmed) >= longLine) {
            // The offset is taken in the untrimmed line, as the expression found it.
            const qsizetype o = pick.match.location - pick.line.location;
            const auto [start, end] = window(trimmed, o, pick.match.length);
            // A match far out in trailing blanks can put the window past the trimmed text: with
            // 300 units left and a match at 450 it would run from 325 to 300.
            if (start >= end)
                continue;
            shown = (start > 0 ? ellipsis : QString()) + trimmed.mid(start, end - start)
                + (end < trimmed.size() ? ellipsis : QString());
        }
        const qsizetype base = plan.text.size();
        for (const QHRange &r : regexRanges(shown, regex))
            plan.highlights.append({ r.location + base, r.length });
        plan.text += shown;
    }
    if (plan.text.isEmpty())
        return std::nullopt;
    return plan;
}

QStringList previewTags(const QHNote &note)
{
    QStringList tags;
    for (const auto &tag : note.tags()) {
        if (tags.size() >= previewTagCount)
            break;
        tags.append(tag->text());
    }
    return tags;
}

QHSearchStyledText snippetText(const QHSnippetPlan &plan)
{
    QHSearchStyledText styled;
    // The base run covers the whole text and has to come first, or it would draw over the
    // emphasis.
    styled.append(plan.text, format(12, secondaryLabel()));
    const QTextCharFormat emphasised = emphasis();
    for (const QHRange &r : plan.highlights)
        styled.emphasise(r, emphasised);
    return styled;
}

QHSearchStyledText externalContext(const QString &folderName, const QString &relativeDir, const QString &ext,
    qsizetype totalMatches, const QList<QHExternalFilesSearch::Hit> &hits)
{
    QHSearchStyledText styled;
    // A file directly in the folder has no relative directory and gets no separator. Otherwise
    // "Docs", "a/b" and "md" read "in Docs › a/b  · .md".
    const QString location = relativeDir.isEmpty() ? folderName : folderName + QStringLiteral(" \u203A ") + relativeDir;
    const QTextCharFormat small = format(11, tertiaryLabel());
    const QTextCharFormat base = format(12, secondaryLabel());
    const QTextCharFormat emphasised = emphasis();
    styled.append(QStringLiteral("in ") + location + QStringLiteral("  \u00B7 .") + ext, small);
    for (qsizetype i = 0; i < std::min<qsizetype>(externalHitLines, hits.size()); ++i) {
        const QHExternalFilesSearch::Hit &hit = hits.at(i);
        styled.append(QStringLiteral("\n"), base);
        QString line = hit.line;
        qsizetype shownLength = line.size();
        if (line.size() > externalLineCut) {
            shownLength = endKeepingPairs(line, externalLineCut);
            line = line.left(shownLength) + ellipsis;
        }
        // Taken after the line feed is added, since the hit's ranges count from the start of its
        // own line.
        const qsizetype lineStart = styled.text.size();
        styled.append(line, base);
        for (const QHRange &r : hit.matchRanges)
            if (r.end() <= shownLength)
                styled.emphasise({ lineStart + r.location, r.length }, emphasised);
    }
    // With three hits given and ten matches in total the last line reads "+7 more"; equal numbers
    // leave it out.
    if (hits.size() < totalMatches)
        styled.append(QStringLiteral("\n+%1 more").arg(totalMatches - hits.size()), small);
    return styled;
}

} // namespace QHSearchSnippets
