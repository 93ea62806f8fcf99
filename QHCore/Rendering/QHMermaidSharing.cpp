/*
 * Ties the Mermaid diagrams in a note's Markdown to their code blocks in its HTML by comparing
 * source text. One function collects the fenced sources; the other two find the code blocks in the
 * HTML, undo the escaping of each and look it up among the sources they were given. Both sides of
 * that comparison pass through the same trimming, and a block without a match stays as it was.
 */
#include "QHMermaidSharing.h"

#include "QHCore/Rendering/QHHTMLPasses.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <QRegularExpression>

namespace {

// A diagram is matched between Markdown and HTML by its source without trailing white space.
QString sourceKey(const QString &source)
{
    // sources() joins body lines without a final line break, while the code in the HTML may end
    // with one; cutting both sides makes them equal. Leading white space still counts.
    qsizetype end = source.size();
    while (end > 0 && (source.at(end - 1) == u'\n' || source.at(end - 1) == u' ' || source.at(end - 1) == u'\t'))
        --end;
    return source.left(end);
}

QString decoded(QString code)
{
    code.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    code.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    code.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    code.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // The ampersand must come last: a source containing "&lt;" is escaped as "&amp;lt;", and
    // decoding "&amp;" first would turn it into a bare "<".
    code.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return code;
}

const QHRegex &blockPattern()
{
    // The lazy group stops at the first closing pair, so two diagrams on a page give two matches.
    static const QHRegex pattern(
        QStringLiteral("<pre[^>]*><code class=\"language-mermaid\"[^>]*>([\\s\\S]*?)</code></pre>"));
    return pattern;
}

qsizetype backtickRun(const QString &trimmed)
{
    qsizetype count = 0;
    while (count < trimmed.size() && trimmed.at(count) == u'`')
        ++count;
    return count;
}

} // namespace

QStringList QHMermaidSharing::sources(const QString &markdown)
{
    QStringList out;
    if (!markdown.contains(QStringLiteral("```")))
        return out;
    const QStringList lines = markdown.split(u'\n');
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString trimmed = QHUnicode::trimmedWhitespace(lines[i]);
        const qsizetype fence = backtickRun(trimmed);
        ++i;
        if (fence < 3)
            continue;
        const QString info = QHUnicode::trimmedWhitespace(trimmed.mid(fence));
        const QString word = info.section(QRegularExpression(QStringLiteral("[ \\t]")), 0, 0);
        // The plain closing line of another language's fence also gets here; its word is empty, so
        // it is passed over.
        if (word.toLower() != u"mermaid")
            continue;
        QStringList body;
        while (i < lines.size()) {
            const QString closing = QHUnicode::trimmedWhitespace(lines[i]);
            const qsizetype run = backtickRun(closing);
            // Only a line of nothing but backticks, at least as many as opened the fence, closes
            // it: three do not end a fence of four. Without such a line the body runs to the end
            // of the note.
            if (run >= fence && run == closing.size())
                break;
            body.append(lines[i]);
            ++i;
        }
        out.append(body.join(u'\n'));
        ++i; // past the closing line (or the end)
    }
    return out;
}

QString QHMermaidSharing::replacingBlocks(
    const QString &html, const QHash<QString, QHBindMermaidRenderer::Rendered> &rendered)
{
    if (rendered.isEmpty())
        return html;
    QHash<QString, const QHBindMermaidRenderer::Rendered *> lookup;
    // Sources that differ only in trailing white space share a key, and the last one inserted
    // wins. The pointers refer into `rendered`, which must stay unchanged until the replacing is
    // done.
    for (auto it = rendered.cbegin(); it != rendered.cend(); ++it)
        lookup.insert(sourceKey(it.key()), &it.value());
    if (!html.contains(QStringLiteral("language-mermaid")))
        return html;
    return QHHTMLPasses::replaceEach(blockPattern(), html, [&](const QHRegex::Match &m) {
        const auto entry = lookup.constFind(sourceKey(decoded(m.captured(html, 1))));
        if (entry == lookup.cend())
            return m.captured(html, 0);
        const QHBindMermaidRenderer::Rendered &picture = **entry;
        // The width gets two decimals, so 3.456 is written as 3.46in.
        return QStringLiteral("<figure class=\"qh-mermaid\"><img alt=\"diagram\" src=\"data:image/png;base64,")
            + QString::fromLatin1(picture.png.toBase64()) + QStringLiteral("\" style=\"width: ")
            + QString::asprintf("%.2f", picture.widthIn)
            + QStringLiteral("in; max-width: 100%; height: auto;\" /></figure>");
    });
}

QString QHMermaidSharing::removingBlocks(const QString &html, const QSet<QString> &sources)
{
    if (sources.isEmpty())
        return html;
    QSet<QString> keys;
    for (const QString &source : sources)
        keys.insert(sourceKey(source));
    if (!html.contains(QStringLiteral("language-mermaid")))
        return html;
    return QHHTMLPasses::replaceEach(blockPattern(), html, [&](const QHRegex::Match &m) {
        return keys.contains(sourceKey(decoded(m.captured(html, 1)))) ? QString() : m.captured(html, 0);
    });
}
