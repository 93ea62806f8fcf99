/*
 * Finds the stretches of a note that lie between marker lines and answers questions about them.
 * One line scan yields the ranges, and the other functions build on it: removal cuts them out, the
 * offset test looks a position up in them, and the link test checks where each matching wiki link
 * starts. Nothing is cached, so each call scans the text again.
 */
#include "QHNoIndexRegion.h"

#include "QHCore/Lexer/QHWikiLink.h"

#include <algorithm>

namespace {

QStringView trimmedSpacesAndTabs(QStringView line)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!line.isEmpty() && isBlank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    return line;
}

} // namespace

QList<QHRange> QHNoIndexRegion::ranges(const QString &text)
{
    QList<QHRange> regions;
    // Called for every note that is indexed: most have no marker at all.
    if (!text.contains(openMarker))
        return regions;

    bool inside = false;
    qsizetype regionStart = 0;
    qsizetype lineStart = 0;
    const qsizetype length = text.size();
    // The bound includes length so that a last line without a line feed, or an empty one, is still
    // handled; after it lineStart exceeds length and the loop ends.
    while (lineStart <= length) {
        // A carriage return and line feed pair is one character that does not end a line, so the
        // line runs to the first line feed without a carriage return in front of it.
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && !(text[lineEnd] == u'\n' && (lineEnd == 0 || text[lineEnd - 1] != u'\r')))
            ++lineEnd;
        const QStringView line = trimmedSpacesAndTabs(QStringView(text).sliced(lineStart, lineEnd - lineStart));
        // Regions don't nest: an opening marker inside a region and a closing marker outside one
        // are treated as plain lines.
        if (!inside && line == openMarker) {
            inside = true;
            regionStart = lineStart;
        } else if (inside && line == closeMarker) {
            inside = false;
            // In "a\n<!--qh:noindex-->\nb\n<!--/qh:noindex-->\nc" the region starts at 2 and the
            // closing line ends at 40, so the length is 38.
            regions.append({ regionStart, lineEnd - regionStart });
        }
        lineStart = lineEnd + 1;
    }
    if (inside)
        regions.append({ regionStart, length - regionStart });
    return regions;
}

QString QHNoIndexRegion::removingRegions(const QString &text)
{
    const QList<QHRange> regions = ranges(text);
    if (regions.isEmpty())
        return text;
    QString result = text;
    // Cutting from the last region to the first keeps the offsets of those still to be cut valid.
    for (auto region = regions.crbegin(); region != regions.crend(); ++region)
        result.remove(region->location, region->length);
    return result;
}

bool QHNoIndexRegion::contains(qsizetype offset, const QString &text)
{
    for (const QHRange &region : ranges(text)) {
        if (region.contains(offset))
            return true;
    }
    return false;
}

bool QHNoIndexRegion::isOnlyGenerated(const QString &linkTitle, const QString &text)
{
    const QList<QHRange> regions = ranges(text);
    if (regions.isEmpty())
        return false;
    // Tells a text without a matching link, which gives false, from one whose matching links all
    // lie in regions.
    bool found = false;
    for (const QHWikiLink::Found &link : QHWikiLink::findAll(text)) {
        if (link.link.target.compare(linkTitle, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const qsizetype at = link.range.location;
        const bool generated = std::any_of(
            regions.cbegin(), regions.cend(), [at](const QHRange &region) { return region.contains(at); });
        if (!generated)
            return false;
    }
    return found;
}
