/*
 * Finds links in plain text with one left-to-right scan and returns their ranges with the QUrl
 * they stand for. The scan in links sends an "@" to emailAround, which looks both ways from it, a
 * "w" to wwwAt, and a letter that has not matched yet to schemeAt. After a match it goes on from
 * the match's end, otherwise from the next character. schemeAt and wwwAt share addressEnd to
 * decide where an address stops. firstLink and isWholeLink draw their answers from links, and no
 * state is kept between calls.
 */
#include "QHLinkDetector.h"

#include <algorithm>

namespace {

bool isAsciiAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiAlpha(c) || (c >= u'0' && c <= u'9');
}

// Letters and digits of any script count as part of a word next to a link.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

bool isHostChar(QChar c)
{
    return isAsciiAlnum(c) || c == u'-' || c == u'_' || c == u'.' || (c.unicode() > 127 && c.isLetterOrNumber());
}

// Characters that may stand inside an address at all.
bool isAddressChar(QChar c)
{
    if (c.isSpace() || c.category() == QChar::Other_Control)
        return false;
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u'"':
    case 0x2028:
    case 0x2029:
    case 0x85:
        return false;
    default:
        return true;
    }
}

// The address runs until white space; trailing sentence punctuation and unbalanced closing
// brackets are left out, as readers of prose expect.
qsizetype addressEnd(const QString &text, qsizetype from)
{
    // For the body "a.b/c_(d))." the full stop goes first, then one ")" because two close and one
    // opens; "a.b/c_(d)" is balanced and stays. The loop starts over after each cut, since a cut
    // can bare more punctuation.
    qsizetype end = from;
    while (end < text.size() && isAddressChar(text[end]))
        ++end;
    for (;;) {
        // A body made only of trailing marks shrinks back to from, which schemeAt reads as no
        // address.
        if (end <= from)
            return end;
        const QChar last = text[end - 1];
        if (QStringView(u"?!.,:;*_~'").contains(last)) {
            --end;
            continue;
        }
        const auto unbalanced = [&](QChar open, QChar close) {
            qsizetype opens = 0, closes = 0;
            for (qsizetype i = from; i < end; ++i) {
                if (text[i] == open)
                    ++opens;
                else if (text[i] == close)
                    ++closes;
            }
            return closes > opens;
        };
        if ((last == u')' && unbalanced(u'(', u')')) || (last == u']' && unbalanced(u'[', u']'))
            || (last == u'}' && unbalanced(u'{', u'}'))) {
            --end;
            continue;
        }
        return end;
    }
}

// A scheme address: letters, digits, "+", "-", "." after a letter, then "://" and at least one
// character of address; "mailto:" needs no slashes.
std::optional<QHLinkDetector::Match> schemeAt(const QString &text, qsizetype start)
{
    if (!isAsciiAlpha(text[start]) || (start > 0 && (isWordChar(text[start - 1]) || text[start - 1] == u'.')))
        return std::nullopt;
    qsizetype i = start + 1;
    while (i < text.size() && (isAsciiAlnum(text[i]) || text[i] == u'+' || text[i] == u'-' || text[i] == u'.'))
        ++i;
    if (i >= text.size() || text[i] != u':')
        return std::nullopt;
    const QString scheme = text.mid(start, i - start).toLower();
    qsizetype bodyStart;
    if (text.mid(i, 3) == QLatin1String("://")) {
        bodyStart = i + 3;
    } else if (scheme == QLatin1String("mailto")) {
        bodyStart = i + 1;
    } else {
        return std::nullopt;
    }
    const qsizetype end = addressEnd(text, bodyStart);
    if (end <= bodyStart)
        return std::nullopt;
    // Without slashes "mailto:" is weak evidence, so "mailto:later" gives no link.
    if (scheme == QLatin1String("mailto") && !text.mid(bodyStart, end - bodyStart).contains(u'@'))
        return std::nullopt;
    QHLinkDetector::Match m;
    m.range = {start, end - start};
    m.kind = QHLinkDetector::Kind::schemeURL;
    m.url = QUrl(text.mid(start, end - start));
    return m;
}

std::optional<QHLinkDetector::Match> wwwAt(const QString &text, qsizetype start)
{
    if (start > 0 && (isWordChar(text[start - 1]) || text[start - 1] == u'.' || text[start - 1] == u'@'))
        return std::nullopt;
    if (text.mid(start, 4).compare(QLatin1String("www."), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    qsizetype hostEnd = start + 4;
    while (hostEnd < text.size() && isHostChar(text[hostEnd]))
        ++hostEnd;
    // The host after "www." needs a label and a dot of its own: "www.example.com".
    const QString host = text.mid(start + 4, hostEnd - start - 4);
    const qsizetype dot = host.indexOf(u'.');
    if (dot <= 0 || dot == host.size() - 1)
        return std::nullopt;
    const qsizetype end = addressEnd(text, start);
    if (end < start + 4 + dot + 2)
        return std::nullopt;
    QHLinkDetector::Match m;
    m.range = {start, end - start};
    m.kind = QHLinkDetector::Kind::www;
    m.url = QUrl(QStringLiteral("http://") + text.mid(start, end - start));
    return m;
}

bool isLocalPartChar(QChar c)
{
    return isAsciiAlnum(c) || QStringView(u"._%+-").contains(c);
}

// An e-mail address around the "@" at index at.
std::optional<QHLinkDetector::Match> emailAround(const QString &text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && isLocalPartChar(text[start - 1]))
        --start;
    while (start < at && text[start] == u'.')
        ++start;
    if (start == at)
        return std::nullopt;
    qsizetype end = at + 1;
    while (end < text.size() && (isAsciiAlnum(text[end]) || text[end] == u'-' || text[end] == u'.'))
        ++end;
    // A full stop or hyphen after the domain belongs to the sentence, not to the address.
    while (end > at + 1 && (text[end - 1] == u'.' || text[end - 1] == u'-'))
        --end;
    const QString domain = text.mid(at + 1, end - at - 1);
    const qsizetype lastDot = domain.lastIndexOf(u'.');
    if (lastDot <= 0)
        return std::nullopt;
    const QStringView tld = QStringView(domain).mid(lastDot + 1);
    if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), isAsciiAlpha))
        return std::nullopt;
    if (domain.contains(QLatin1String("..")))
        return std::nullopt;
    QHLinkDetector::Match m;
    m.range = {start, end - start};
    m.kind = QHLinkDetector::Kind::email;
    m.url = QUrl(QStringLiteral("mailto:") + text.mid(start, end - start));
    return m;
}

} // namespace

QList<QHLinkDetector::Match> QHLinkDetector::links(const QString &text)
{
    QList<Match> out;
    qsizetype i = 0;
    while (i < text.size()) {
        std::optional<Match> m;
        const QChar c = text[i];
        if (c == u'@') {
            // Only a local part that began after the previous link counts.
            m = emailAround(text, i);
            if (m && !out.isEmpty() && m->range.location < out.last().range.end())
                m.reset();
        } else if (c == u'w' || c == u'W') {
            m = wwwAt(text, i);
        }
        if (!m && isAsciiAlpha(c))
            m = schemeAt(text, i);
        if (m) {
            out.append(*m);
            i = m->range.end();
        } else {
            ++i;
        }
    }
    return out;
}

std::optional<QHLinkDetector::Match> QHLinkDetector::firstLink(const QString &text)
{
    const QList<Match> all = links(text);
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

bool QHLinkDetector::isWholeLink(const QString &text)
{
    const auto m = firstLink(text);
    return m && m->range.location == 0 && m->range.length == text.size();
}
