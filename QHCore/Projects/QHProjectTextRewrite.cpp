/*
 * Renames, removes and re-words project references inside note text, and applies the same rules to
 * single tag texts and names. The text functions share one path: readableRanges gives the tags and
 * project tokens outside fenced code, a prefix comparison picks the ones concerned, and the edits
 * are gathered as ranges of the original text and applied together at the end. Editing during the
 * search would shift the ranges still to be looked at. No state is kept between calls, and text
 * without a match comes back unchanged with zero counts. Names are compared without regard to
 * case.
 */
#include "QHProjectTextRewrite.h"

#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHPlatform/QHRange.h"

#include <QList>

#include <algorithm>

namespace QHProjectTextRewrite {

const QString invalidNameMessage
    = QStringLiteral("Project names can only contain letters, numbers, hyphens, underscores and slashes.");

namespace {

// The caller decides whether "/" belongs to a name. If it does, "Work" does not end inside
// "Work/Site", which is then another project; if not, "Work" ends at the slash and the rest can
// stay as it is.
bool isNameCharacter(QChar c, bool withSlash)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'_' || (withSlash && u == u'/');
}

// The match ends the text, or what follows it is not a name character.
bool boundaryAfter(const QString &text, qsizetype end, bool withSlash)
{
    return end >= text.size() || !isNameCharacter(text[end], withSlash);
}

bool startsWithFolded(QStringView text, qsizetype at, QStringView pattern)
{
    return at + pattern.size() <= text.size()
        && text.mid(at, pattern.size()).compare(pattern, Qt::CaseInsensitive) == 0;
}

// The spans of fenced code: from a line that, trimmed of spaces and tabs, begins with ``` (or
// ~~~) through the next line that begins with the same marker. A fence left open protects
// nothing.
QList<QHRange> fencedSpans(const QString &text)
{
    QList<QHRange> spans;
    qsizetype openAt = -1;
    QChar openMarker;
    qsizetype lineStart = 0;
    // The comparison includes the size so that the empty line after a final "\n" is visited too.
    // The step to lineEnd + 1 then passes the size and ends the loop.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        qsizetype first = lineStart;
        while (first < lineEnd && (text[first] == u' ' || text[first] == u'\t'))
            ++first;
        for (const QChar marker : { QChar(u'`'), QChar(u'~') }) {
            // The length test comes first because it keeps the three character reads within the
            // line.
            if (first + 3 > lineEnd || text[first] != marker || text[first + 1] != marker || text[first + 2] != marker)
                continue;
            if (openAt < 0) {
                openAt = lineStart;
                openMarker = marker;
            } else if (marker == openMarker) {
                // The span covers both marker lines but not the closing "\n": "```\na\n```" gives
                // { 0, 9 }. A "~~~" line inside a "```" block neither closes it nor opens another,
                // because its marker differs from the open one.
                spans.append({ openAt, lineEnd - openAt });
                openAt = -1;
            }
        }
        lineStart = lineEnd + 1;
    }
    return spans;
}

// A range counts as inside only when it lies wholly within one span; one that merely overlaps a
// span's edge is kept as outside.
bool insideAny(const QHRange &range, const QList<QHRange> &spans)
{
    return std::any_of(spans.cbegin(), spans.cend(),
        [&](const QHRange &span) { return range.location >= span.location && range.end() <= span.end(); });
}

// The tags and project tokens of the text as the lexer reads them, outside fenced code.
QHTagExtractor::MetadataRanges readableRanges(const QString &text, const QHProjectTermsSnapshot &terms)
{
    QHTagExtractor::MetadataRanges ranges = QHTagExtractor::metadataRanges(text, terms);
    const QList<QHRange> fenced = fencedSpans(text);
    if (fenced.isEmpty())
        return ranges;
    const auto outside = [&](QList<QHRange> &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const QHRange &range) { return insideAny(range, fenced); }),
            list.end());
    };
    outside(ranges.tags);
    outside(ranges.projectMeta);
    return ranges;
}

struct Replacement {
    QHRange range;
    QString with;
};

// Copies the unchanged stretches of the original and puts the replacements between them, so the
// ranges stay valid although old and new texts differ in length. Sorting is needed because the
// callers gather tags first and project tokens after them.
QString applying(const QString &text, QList<Replacement> replacements)
{
    std::sort(replacements.begin(), replacements.end(),
        [](const Replacement &a, const Replacement &b) { return a.range.location < b.range.location; });
    QString out;
    qsizetype copied = 0;
    for (const Replacement &replacement : replacements) {
        // A replacement that begins before the end of the previous one overlaps it and is dropped;
        // otherwise the length of the stretch to copy would be negative.
        if (replacement.range.location < copied)
            continue;
        out += QStringView(text).mid(copied, replacement.range.location - copied);
        out += replacement.with;
        copied = replacement.range.end();
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The length of "#prefix/name" (or "keyword:name") at the range's start under the first word that
// gives it with a boundary after it; 0 when none does.
qsizetype matchAt(const QString &text, const QHRange &range, QChar lead, QChar separator, const QStringList &words,
    const QString &name, bool boundaryWithSlash)
{
    for (const QString &word : words) {
        const QString pattern = (lead.isNull() ? QString() : QString(lead)) + word + separator + name;
        // The pattern has to fit inside the range the lexer gave, so a match cannot run on into
        // the text behind the tag or token.
        if (pattern.size() > range.length || !startsWithFolded(text, range.location, pattern))
            continue;
        // When the boundary fails, the search goes on, since another word may still match. The
        // length returned covers the lead, word, separator and name only; what follows in the
        // range is left to the caller.
        if (boundaryAfter(text, range.location + pattern.size(), boundaryWithSlash))
            return pattern.size();
    }
    return 0;
}

Rewritten renameRanges(const QString &text, const QString &oldName, const QString &newName, bool includeSubtree,
    const QHProjectTermsSnapshot &terms)
{
    const QHTagExtractor::MetadataRanges ranges = readableRanges(text, terms);
    // With the sub-projects, a "/" after the name continues it under the new name.
    const bool withSlash = !includeSubtree;
    QList<Replacement> replacements;
    Counts counts;
    for (const QHRange &tag : ranges.tags) {
        // With plural "projects" among the prefixes, renaming "Work" to "Job" with its
        // sub-projects matches the 14 characters "#projects/Work" of "#projects/Work/Site" and
        // leaves "/Site", giving "#projects/Job/Site". Without the sub-projects the slash
        // continues the name and the tag stays. "#projects/Workshop" stays in both cases, because
        // "s" is a name character.
        if (const qsizetype length = matchAt(text, tag, u'#', u'/', terms.tagPrefixes, oldName, withSlash)) {
            // The tag is written with the current plural even if it was matched under another
            // prefix, so a rename also brings the word up to date.
            replacements.append({ { tag.location, length }, u'#' + terms.plural + u'/' + newName });
            ++counts.tagHits;
        }
    }
    for (const QHRange &token : ranges.projectMeta) {
        if (const qsizetype length = matchAt(text, token, QChar(), u':', terms.metadataKeywords, oldName, withSlash)) {
            replacements.append({ { token.location, length }, terms.singular + u':' + newName });
            ++counts.metaHits;
        }
    }
    if (replacements.isEmpty())
        return { text, counts };
    return { applying(text, replacements), counts };
}

// Cuts the matches, each widened by the space or tab before it, else the space after it.
QString removing(const QString &text, QList<QHRange> matches)
{
    // Taking one neighbouring blank along keeps "a #p/x b" from ending up with two spaces. The
    // blank before is preferred; the one after is used when the match starts the text or a line.
    for (QHRange &match : matches) {
        if (match.location > 0 && (text[match.location - 1] == u' ' || text[match.location - 1] == u'\t')) {
            --match.location;
            ++match.length;
        } else if (match.end() < text.size() && text[match.end()] == u' ') {
            ++match.length;
        }
    }
    std::sort(matches.begin(), matches.end(),
        [](const QHRange &a, const QHRange &b) { return a.location < b.location; });
    QList<QHRange> merged;
    for (const QHRange &match : matches) {
        // Two widened matches can claim the same space. In "#p/a #p/b" the first becomes { 0, 5 }
        // and the second { 4, 5 }; both hold the space at 4 and merge into { 0, 9 }. Removed
        // separately, they would count that space twice and the second cut would miss its place.
        if (!merged.isEmpty() && match.location < merged.last().end()) {
            const qsizetype end = std::max(merged.last().end(), match.end());
            merged.last().length = end - merged.last().location;
        } else {
            merged.append(match);
        }
    }
    QString out = text;
    // Cutting from the back keeps the positions of the earlier ranges valid.
    for (auto it = merged.crbegin(); it != merged.crend(); ++it)
        out.remove(it->location, it->length);
    return out;
}

// The matches of the names among the ranges (exact names: a "/" after one is another project).
QList<QHRange> strippedIn(const QString &text, const QList<QHRange> &ranges, QChar lead, QChar separator,
    const QStringList &words, const QStringList &names, int &hits)
{
    QList<QHRange> found;
    for (const QHRange &range : ranges) {
        for (const QString &name : names) {
            // An empty name would reduce the pattern to the word and its separator, which could
            // match a reference that names no project.
            if (name.isEmpty())
                continue;
            if (const qsizetype length = matchAt(text, range, lead, separator, words, name, true)) {
                found.append({ range.location, length });
                ++hits;
                // One match settles the range, so a name listed twice is neither cut nor counted
                // twice.
                break;
            }
        }
    }
    return found;
}

// The kind of scope selects what is cut: taskMeta leaves the tags alone, bodyTags leaves the
// project tokens alone, and another kind cuts both. A given line narrows the work to the project
// tokens lying wholly on it. The ranges are still worked out from the whole text, so a line within
// fenced code yields nothing.
Rewritten stripRanges(const QString &text, const QStringList &names, const StripScope &scope,
    const QHProjectTermsSnapshot &terms, std::optional<QHRange> line)
{
    QHTagExtractor::MetadataRanges ranges = readableRanges(text, terms);
    if (line) {
        ranges.tags.clear();
        const auto offLine = [&](const QHRange &range) { return !insideAny(range, { *line }); };
        ranges.projectMeta.erase(
            std::remove_if(ranges.projectMeta.begin(), ranges.projectMeta.end(), offLine), ranges.projectMeta.end());
    }
    Counts counts;
    QList<QHRange> matches;
    if (scope.kind != StripScope::Kind::taskMeta)
        matches += strippedIn(text, ranges.tags, u'#', u'/', terms.tagPrefixes, names, counts.tagHits);
    if (scope.kind != StripScope::Kind::bodyTags)
        matches += strippedIn(text, ranges.projectMeta, QChar(), u':', terms.metadataKeywords, names, counts.metaHits);
    if (matches.isEmpty())
        return { text, counts };
    return { removing(text, matches), counts };
}

// The range of the line (its "\n" left out) that lies `index` lines below the first one.
std::optional<QHRange> lineRange(const QString &text, qsizetype firstLineStart, qint64 index)
{
    if (index < 0)
        return std::nullopt;
    qsizetype start = firstLineStart;
    // Each step needs a "\n", so an index past the last line gives none. In "a\nb", counted from
    // 0, index 1 gives { 2, 1 } and index 2 gives none.
    for (qint64 i = 0; i < index; ++i) {
        const qsizetype next = text.indexOf(u'\n', start);
        if (next < 0)
            return std::nullopt;
        start = next + 1;
    }
    if (start > text.size())
        return std::nullopt;
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    return QHRange { start, end - start };
}

bool isFenceOfFrontMatter(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line.trimmed() == u"---";
}

// Where the body begins: after the second "---" line when the first line is one.
qsizetype bodyStart(const QString &text)
{
    qsizetype end = text.indexOf(u'\n');
    // Front matter must start on the very first line and that line must end with "\n"; otherwise
    // the whole text is body.
    if (end < 0 || !isFenceOfFrontMatter(QStringView(text).left(end)))
        return 0;
    qsizetype start = end + 1;
    while (start <= text.size()) {
        end = text.indexOf(u'\n', start);
        const qsizetype lineEnd = end < 0 ? text.size() : end;
        // For "---\nk: v\n---\nBody" the closing line starts at 9 and its "\n" is at 12, so the
        // body begins at 13. A closing line that ends the text gives the text's size, an empty
        // body.
        if (isFenceOfFrontMatter(QStringView(text).mid(start, lineEnd - start)))
            return end < 0 ? text.size() : end + 1;
        // Without this exit, start would become 0 again on the last line and the loop would not
        // end. An opening line that is never closed makes the whole text body.
        if (end < 0)
            break;
        start = end + 1;
    }
    return 0;
}

// firstLine matters only when a taskMeta scope carries a paragraph index: it is the line that
// index counts from. In the other cases the whole text is searched, including what stands before
// firstLine. An index beyond the last line changes nothing.
Rewritten stripFrom(const QString &text, qsizetype firstLine, const QStringList &names, const StripScope &scope,
    const QHProjectTermsSnapshot &terms)
{
    if (scope.kind == StripScope::Kind::taskMeta && scope.paragraphIndex) {
        const std::optional<QHRange> line = lineRange(text, firstLine, *scope.paragraphIndex);
        if (!line)
            return { text, {} };
        return stripRanges(text, names, scope, terms, line);
    }
    return stripRanges(text, names, scope, terms, std::nullopt);
}

} // namespace

// An empty old name is turned away first, as its pattern would be a bare prefix. The new name goes
// into the text as given, without a check by isValidName.
Rewritten rename(const QString &text, const QString &oldName, const QString &newName, bool includeSubtree,
    const QHProjectTermsSnapshot &terms)
{
    if (oldName.isEmpty())
        return { text, {} };
    return renameRanges(text, oldName, newName, includeSubtree, terms);
}

Rewritten strip(
    const QString &text, const QStringList &names, const StripScope &scope, const QHProjectTermsSnapshot &terms)
{
    return stripFrom(text, bodyStart(text), names, scope, terms);
}

// For text that has no front matter in front: paragraph indexes count from its first line, and a
// leading "---" is treated as ordinary body text.
Rewritten stripBody(
    const QString &body, const QStringList &names, const StripScope &scope, const QHProjectTermsSnapshot &terms)
{
    return stripFrom(body, 0, names, scope, terms);
}

// Replaces only the prefix of a tag or the keyword of a token and leaves the name as written. With
// plural "areas" and "projects" among the prefixes, the 10 characters "#projects/" of
// "#projects/Work" become "#areas/", giving "#areas/Work".
Rewritten reterm(const QString &text, const QHProjectTermsSnapshot &terms)
{
    const QHTagExtractor::MetadataRanges ranges = readableRanges(text, terms);
    QList<Replacement> replacements;
    Counts counts;
    for (const QHRange &tag : ranges.tags) {
        // A tag already in the current plural stays, whatever its case.
        if (startsWithFolded(text, tag.location, QString(u'#' + terms.plural + u'/')))
            continue;
        for (const QString &prefix : terms.tagPrefixes) {
            const QString pattern = u'#' + prefix + u'/';
            if (prefix == terms.plural || pattern.size() > tag.length || !startsWithFolded(text, tag.location, pattern))
                continue;
            replacements.append({ { tag.location, pattern.size() }, u'#' + terms.plural + u'/' });
            ++counts.tagHits;
            break;
        }
    }
    for (const QHRange &token : ranges.projectMeta) {
        if (startsWithFolded(text, token.location, QString(terms.singular + u':')))
            continue;
        for (const QString &keyword : terms.metadataKeywords) {
            const QString pattern = keyword + u':';
            if (keyword == terms.singular || !startsWithFolded(text, token.location, pattern))
                continue;
            const qsizetype after = token.location + pattern.size();
            const bool startsWord = token.location == 0 || text[token.location - 1] == u' '
                || text[token.location - 1] == u'\t' || text[token.location - 1] == u'\n';
            // A keyword is replaced only where it starts a word and a name character follows the
            // colon. The break leaves the token as it is, without trying further keywords.
            if (!startsWord || after >= text.size() || !isNameCharacter(text[after], true))
                break;
            replacements.append({ { token.location, pattern.size() }, terms.singular + u':' });
            ++counts.metaHits;
            break;
        }
    }
    if (replacements.isEmpty())
        return { text, counts };
    return { applying(text, replacements), counts };
}

// None means that the name is not affected. A sub-project keeps its own spelling below the renamed
// part: "Work/Site" from "work" to "Job" keeps "/Site" from position 4 and gives "Job/Site". The
// slash in the prefix test keeps "Workshop" out.
std::optional<QString> renameProjectName(
    const QString &name, const QString &from, const QString &to, bool includeSubtree)
{
    const QString fold = name.toLower();
    const QString fromFold = from.toLower();
    if (fold == fromFold)
        return to;
    if (includeSubtree && fold.startsWith(fromFold + u'/'))
        return to + name.mid(from.size());
    return std::nullopt;
}

// Works on the text of one tag, without its "#". None tells the caller to leave the tag alone,
// either because it names no project or because its project is not the renamed one. A renamed tag
// comes back under the current plural.
std::optional<QString> renameProjectTagText(const QString &tagText, const QString &from, const QString &to,
    bool includeSubtree, const QHProjectTermsSnapshot &terms)
{
    const std::optional<QString> project = terms.projectName(tagText);
    if (!project)
        return std::nullopt;
    const std::optional<QString> renamed = renameProjectName(*project, from, to, includeSubtree);
    if (!renamed)
        return std::nullopt;
    return terms.plural + u'/' + *renamed;
}

std::optional<QString> retermProjectTagText(const QString &tagText, const QHProjectTermsSnapshot &terms)
{
    const std::optional<QString> project = terms.projectName(tagText);
    if (!project)
        return std::nullopt;
    const QString current = terms.plural + u'/' + *project;
    // Compared exactly, so a result is returned only when it differs from the tag text.
    if (current == tagText)
        return std::nullopt;
    return current;
}

// Matches the project itself only: a tag for "Work/Site" does not match "Work".
bool tagTextMatches(const QString &tagText, const QString &name, const QHProjectTermsSnapshot &terms)
{
    const std::optional<QString> project = terms.projectName(tagText);
    return project && project->toLower() == name.toLower();
}

bool isValidName(const QString &name)
{
    // These tests rule out empty parts between slashes, so "Work/Site" passes while "/Work",
    // "Work/" and "Work//Site" fail.
    if (name.isEmpty() || name.startsWith(u'/') || name.endsWith(u'/') || name.contains(QStringLiteral("//")))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'/';
    });
}

} // namespace QHProjectTextRewrite
