/*
 * Rewrites line separators, cuts text into lines and tests link targets, keeping no state between
 * calls. Replacement and cutting share one separator test; cutting adds the line feed to it, while
 * replacement leaves a lone line feed as it is.
 */
#include "QHLineSeparators.h"

#include "QHPlatform/QHLinkDetector.h"

#include <QUrl>

#include <algorithm>

namespace {

bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2028 || u == 0x2029 || u == 0x85 || u == u'\r';
}

QString replaceSeparators(const QString &text, QChar replacement)
{
    if (!QHLineSeparators::containsAny(text))
        return text;
    QString out = text;
    // The pair first, so a carriage return and line feed become one replacement, not two.
    out.replace(QLatin1String("\r\n"), QString(replacement));
    out.replace(QChar(0x2028), replacement);
    out.replace(QChar(0x2029), replacement);
    out.replace(QChar(0x85), replacement);
    out.replace(QChar(u'\r'), replacement);
    return out;
}

} // namespace

namespace QHLineSeparators {

bool containsAny(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isSeparator);
}

QString toNewlines(const QString &text)
{
    return replaceSeparators(text, QChar(u'\n'));
}

QString toSpaces(const QString &text)
{
    return replaceSeparators(text, QChar(u' '));
}

bool isTerminator(QChar c)
{
    return c == u'\n' || isSeparator(c);
}

Line lineFrom(QStringView text, qsizetype start)
{
    const qsizetype size = text.size();
    qsizetype at = start;
    while (at < size && !isTerminator(text[at]))
        ++at;
    Line line { start, at, at };
    // For "a\r\nb" from 0, contentsEnd is 1 and end is 3, where the next line starts. Without a
    // terminator, end stays equal to contentsEnd.
    if (at < size)
        line.end = (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n') ? at + 2 : at + 1;
    return line;
}

} // namespace QHLineSeparators

namespace QHLinkText {

bool isValidURL(const QString &text)
{
    return QHLinkDetector::isWholeLink(text);
}

bool isRelativeLink(const QString &text)
{
    // An anchor such as "#top" parses as a valid URL without scheme or host, so it must be turned
    // away before the parse.
    if (text.isEmpty() || text.startsWith(u'#'))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // The host test matters for "//host/a.png", which has no scheme but still names a host.
    return url.scheme().isEmpty() && url.host().isEmpty();
}

} // namespace QHLinkText
