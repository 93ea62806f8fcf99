/*
 * Splits the inner text of a wiki link into target, heading and shown text, and finds such links
 * in running text. findAll locates the brackets and hands each inner text to parse, and
 * firstLinkTo searches findAll's result. The ranges parse stores are relative to the inner text,
 * not to the text searched.
 */
#include "QHWikiLink.h"

#include "QHPlatform/QHUnicode.h"

namespace {

// The range without the white space at its ends; space separators are all single units.
QHRange trimmed(QStringView text, QHRange range)
{
    qsizetype start = range.location;
    qsizetype end = range.end();
    while (start < end && QHUnicode::isWhitespace(text[start].unicode()))
        ++start;
    while (end > start && QHUnicode::isWhitespace(text[end - 1].unicode()))
        --end;
    return { start, end - start };
}

QString sliced(QStringView text, QHRange range)
{
    return text.sliced(range.location, range.length).toString();
}

} // namespace

QHWikiLink QHWikiLink::parse(QStringView inner)
{
    QHWikiLink link;
    const qsizetype bar = inner.indexOf(u'|');
    // A "#" counts only before the bar. For "Plan#Goals|see" the bar is at 10 and the hash at 4,
    // giving target {0, 4}, heading {5, 5} and alias {11, 3}.
    const qsizetype named = bar < 0 ? inner.size() : bar;
    const qsizetype hash = inner.first(named).indexOf(u'#');
    link.targetRange = trimmed(inner, { 0, hash < 0 ? named : hash });
    link.target = sliced(inner, link.targetRange);
    if (hash >= 0)
        link.heading = sliced(inner, trimmed(inner, { hash + 1, named - hash - 1 }));
    const QHRange alias { named + 1, inner.size() - named - 1 };
    // Without a bar the alias has length -1, so the test for the bar must come first. A shown
    // alias keeps its outer spaces.
    link.shownRange = bar >= 0 && trimmed(inner, alias).length > 0 ? alias : QHRange { 0, inner.size() };
    link.shown = sliced(inner, link.shownRange);
    return link;
}

QList<QHWikiLink::Found> QHWikiLink::findAll(QStringView text)
{
    QList<Found> found;
    qsizetype at = text.indexOf(u"[[");
    qsizetype close = -1;
    while (at >= 0) {
        const qsizetype innerStart = at + 2;
        // The nearest "]]" is searched again only once a link's opening has passed it.
        if (close < innerStart)
            close = text.indexOf(u"]]", innerStart);
        // With no "]]" from here on, no later opening can be closed either.
        if (close < 0)
            break;
        qsizetype stop = innerStart;
        while (stop < close && text[stop] != u'[' && !QHUnicode::isNewline(text[stop].unicode()))
            ++stop;
        // In "[[a[[b]]" the scan for the opening at 0 stops at 3, and the next try, at 3, reuses
        // the close at 6.
        if (stop == close && close > innerStart) {
            found.append({ { at, close + 2 - at }, parse(text.sliced(innerStart, close - innerStart)) });
            at = text.indexOf(u"[[", close + 2);
        } else {
            // The lexer tries again at the next "[": "[[[Plan]]" holds the link "[[Plan]]".
            at = text.indexOf(u"[[", at + 1);
        }
    }
    return found;
}

std::optional<QHWikiLink::Found> QHWikiLink::firstLinkTo(
    QStringView text, QStringView title, Qt::CaseSensitivity sensitivity)
{
    if (!text.contains(u"[["))
        return std::nullopt;
    for (const Found &found : findAll(text)) {
        if (QStringView(found.link.target).compare(title, sensitivity) == 0)
            return found;
    }
    return std::nullopt;
}
