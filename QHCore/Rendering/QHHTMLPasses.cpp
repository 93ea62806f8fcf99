#include "QHHTMLPasses.h"

#include <QUrl>

QString QHHTMLPasses::replaceEach(
    const QHRegex &pattern, const QString &text, const std::function<QString(const QHRegex::Match &)> &replacement)
{
    if (!pattern.isValid())
        return text;
    const QList<QHRegex::Match> matches = pattern.allMatches(text);
    if (matches.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const QHRegex::Match &match : matches) {
        const QHRange range = match.range();
        out.append(QStringView(text).mid(copied, range.location - copied));
        out.append(replacement(match));
        copied = range.end();
    }
    out.append(QStringView(text).mid(copied));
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
    QString out = text;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return out;
}

QString QHHTMLPasses::percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
