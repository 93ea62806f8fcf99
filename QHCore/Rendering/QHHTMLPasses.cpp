/*
 * Rebuilds text around its matches and converts characters for markup and addresses. The pattern
 * overload of replaceEach() collects its matches and hands them to the finder overload, which does
 * the copying.
 */
#include "QHHTMLPasses.h"

#include <QUrl>

QString QHHTMLPasses::replaceEach(
    const QHRegex &pattern, const QString &text, const std::function<QString(const QHRegex::Match &)> &replacement)
{
    if (!pattern.isValid())
        return text;
    // All matches first: lookbehinds and anchors then see the whole text, as one search does.
    const QList<QHRegex::Match> matches = pattern.allMatches(text);
    // The matches are known already, so the finder ignores the position it is given and only
    // counts.
    qsizetype taken = 0;
    return replaceEach(
        text,
        [&](QStringView, qsizetype) -> std::optional<QHRegex::Match> {
            if (taken == matches.size())
                return std::nullopt;
            return matches[taken++];
        },
        replacement);
}

QString QHHTMLPasses::replaceEach(
    const QString &text, const Finder &next, const std::function<QString(const QHRegex::Match &)> &replacement)
{
    const QStringView view(text);
    QString out;
    bool changed = false;
    qsizetype copied = 0;
    // After an empty match at the end of the text the finder is asked for position size + 1, so it
    // must accept that.
    for (std::optional<QHRegex::Match> match = next(view, 0); match;) {
        const QHRange range = match->range();
        const QString replaced = replacement(*match);
        // Matches that stay as they are copy nothing until one changes.
        if (changed || QStringView(replaced) != view.sliced(range.location, range.length)) {
            if (!changed)
                out.reserve(text.size() + text.size() / 8);
            changed = true;
            out.append(view.sliced(copied, range.location - copied));
            out.append(replaced);
            // `copied` stays behind matches that did not change, so the next changed one copies
            // them along with the text between.
            copied = range.end();
        }
        // An empty match moves on one character, as a search does.
        match = next(view, range.length > 0 ? range.end() : range.end() + 1);
    }
    if (!changed)
        return text;
    out.append(view.sliced(copied));
    return out;
}

QString QHHTMLPasses::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString QHHTMLPasses::unescaped(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    // "&amp;" is left alone because escaped() does not write it.
    QString out = text;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return out;
}

QString QHHTMLPasses::percentEncoded(const QString &text)
{
    // Percent-encoded output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
