#include "QHBikeLink.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

bool isLineSpace(QChar c)
{
    return c.isSpace();
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLineSpace(text.at(begin)))
        ++begin;
    while (end > begin && isLineSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Where each user-perceived character begins, and the text's end.
QList<qsizetype> graphemeBounds(const QString &text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0 and does not report it, so the list has one entry per character: for
    // "abc" it is 1, 2, 3, each the end of a character.
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        bounds.append(at);
    return bounds;
}

} // namespace

namespace QHBikeLink {

std::optional<Parsed> parse(const QString &link)
{
    static const QString scheme = QStringLiteral("bike://");
    if (!link.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = link.mid(scheme.size());
    qsizetype rootEnd = 0;
    while (rootEnd < rest.size() && rest.at(rootEnd) != u'/' && rest.at(rootEnd) != u'#' && rest.at(rootEnd) != u'?')
        ++rootEnd;
    // A link without a root id names no outline and is refused.
    if (rootEnd == 0)
        return std::nullopt;
    QString tail = rest.mid(rootEnd);
    if (tail.startsWith(u'/'))
        tail.remove(0, 1);
    const bool hash = tail.startsWith(u'#');
    qsizetype rowBegin = 0;
    while (rowBegin < tail.size() && (tail.at(rowBegin) == u'#' || tail.at(rowBegin) == u'/'))
        ++rowBegin;
    qsizetype rowEnd = rowBegin;
    while (rowEnd < tail.size() && tail.at(rowEnd) != u'?' && tail.at(rowEnd) != u'#' && tail.at(rowEnd) != u'/')
        ++rowEnd;
    Parsed parsed { rest.left(rootEnd), std::nullopt, false };
    if (rowEnd > rowBegin) {
        parsed.rowID = tail.mid(rowBegin, rowEnd - rowBegin);
        parsed.focusesRow = !hash;
    }
    return parsed;
}

// The string overload decodes nothing, so percent escapes remain in the ids.
std::optional<Parsed> parse(const QUrl &url)
{
    return parse(url.toString(QUrl::FullyEncoded));
}

QString documentHref(const QString &rootID)
{
    return QStringLiteral("bike://") + rootID + u'/';
}

QString rowHref(const QString &rootID, const QString &rowID)
{
    return QStringLiteral("bike://") + rootID + QStringLiteral("/#") + rowID;
}

// Both parts go in unescaped, so the label should already have passed through label(), which
// removes the "]" that would end the link text early.
QString markdown(const QString &label, const QString &href)
{
    return u'[' + label + QStringLiteral("](") + href + u')';
}

QString label(const QString &text)
{
    // Only the first match is removed, so the checkbox forms must precede "- "; otherwise "- [ ]
    // Buy" would become "[ ] Buy".
    static const QStringList prefixes { QStringLiteral("- [ ] "), QStringLiteral("- [x] "), QStringLiteral("- [/] "),
        QStringLiteral("- [-] "), QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("> ") };
    QString result = trimmed(text);
    for (const QString &prefix : prefixes) {
        if (result.startsWith(prefix)) {
            result.remove(0, prefix.size());
            break;
        }
    }
    // Counted after the list mark is gone, so "- ## Plan" becomes "Plan".
    qsizetype hashes = 0;
    while (hashes < result.size() && result.at(hashes) == u'#')
        ++hashes;
    result = trimmed(result.mid(hashes));
    result.replace(u'\n', u' ');
    result.remove(u']');

    constexpr qsizetype limit = 30;
    const QList<qsizetype> bounds = graphemeBounds(result);
    if (bounds.size() <= limit)
        return result;
    // Keeps the first 30 characters, then drops everything from the last space so that no word is
    // split. Text without a space is cut at 30, and the ellipsis is added on top.
    QString head = result.left(bounds.at(limit - 1));
    const qsizetype space = head.lastIndexOf(u' ');
    if (space >= 0)
        head.truncate(space);
    return trimmed(head) + QChar(0x2026);
}

QString missingRowMessage(const QString &outlineName)
{
    return QStringLiteral("The linked row could not be found in \u201C") + outlineName
        + QStringLiteral("\u201D. It may have been deleted, or the outline may have changed since the link was copied.");
}

} // namespace QHBikeLink
