/*
 * Lower-cases the extension, expected without its dot, and compares it whole, so "MD" gives
 * Markdown while ".md" gives none.
 */
#include "QHDocumentTypes.h"

std::optional<QString> QHDocumentTypes::forExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower == u"md" || lower == u"markdown")
        return markdown;
    if (lower == u"txt")
        return plainText;
    if (lower == u"bike")
        return bike;
    if (lower == u"html")
        return html;
    if (lower == u"htmld")
        return htmld;
    return std::nullopt;
}
