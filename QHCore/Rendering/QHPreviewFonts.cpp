/*
 * Builds CSS font-family lists from the editor's font names and packs them for a page, as a style
 * element while the HTML is being built or as a script once it is shown. Both carry the same kind
 * of CSS text and share one element id, which is how the script finds the element that the first
 * put there.
 */
#include "QHPreviewFonts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

const QString systemStack = QStringLiteral("-apple-system, system-ui, 'Helvetica Neue', Arial, sans-serif");

std::optional<QString> keywordStack(const QString &token)
{
    if (token.isEmpty() || token == u"system")
        return systemStack;
    if (token == u"serif")
        return QStringLiteral("ui-serif, 'New York', 'Iowan Old Style', Georgia, serif");
    if (token == u"rounded")
        return QStringLiteral("ui-rounded, -apple-system, system-ui, 'Helvetica Neue', Arial, sans-serif");
    if (token == u"mono")
        return QStringLiteral("ui-monospace, 'SF Mono', Menlo, monospace");
    return std::nullopt;
}

QString quoted(QString name)
{
    name.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + name + u'\'';
}

} // namespace

QString QHPreviewFonts::family(const QString &token, const std::optional<QString> &familyName)
{
    if (std::optional<QString> stack = keywordStack(token))
        return *stack;
    // The family name comes before the token, and a name equal to the token is listed once: family
    // "Fira Code" with token "FiraCode-Regular" gives 'Fira Code', 'FiraCode-Regular' and then the
    // system list.
    QStringList names;
    if (familyName && !familyName->isEmpty())
        names.append(*familyName);
    if (!names.contains(token))
        names.append(token);
    QStringList entries;
    for (const QString &name : names)
        entries.append(quoted(name));
    entries.append(systemStack);
    return entries.join(QStringLiteral(", "));
}

QString QHPreviewFonts::css() const
{
    QString rules = QStringLiteral("body { font-family: ") + body
        + QStringLiteral("; }\nh1, h2, h3, h4, h5, h6 { font-family: ") + heading + QStringLiteral("; }");
    // Without a code font no rule is written, so the page's other styles keep deciding the font of
    // code.
    if (code)
        rules += QStringLiteral("\ncode, pre, pre code, .hljs, .qh-taskmeta { font-family: ") + *code
            + QStringLiteral("; }");
    return rules;
}

QString QHPreviewFonts::styleElement() const
{
    return QStringLiteral("<style id=\"") + styleElementID + QStringLiteral("\">\n") + css()
        + QStringLiteral("\n</style>");
}

QString QHPreviewFonts::replaceScript(const QString &css)
{
    return replaceTextScript(styleElementID, css);
}

QString QHPreviewFonts::replaceTextScript(const QString &elementID, const QString &text)
{
    // A one-element array is the simplest document Qt writes; its brackets are cut off to leave
    // the string literal.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    if (array.size() < 2)
        return {};
    // Compact JSON for the text a is ["a"], so dropping the first and last byte leaves "a" with
    // its quotes and escapes, ready to stand in the script.
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    return QStringLiteral("(function(){var s=document.getElementById('") + elementID
        + QStringLiteral("');if(s){s.textContent=") + literal + QStringLiteral(";}})()");
}
