#pragma once
// What no note HTML may hold, read from a real HTML5 parse: script-running elements, event
// attributes, styles that load addresses, and addresses of schemes other than the allowed ones.
// Shared by the tests and the fuzz targets; header-only so that both can use it.

#include "QHCore/Rendering/QHHTMLSanitizer.h"

#include <gumbo.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace QHHTMLInjectionCheck {

// One sentence per finding; empty when the HTML is clean.
inline QStringList findings(const QString &html)
{
    QStringList out;
    const QByteArray source = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
    std::vector<const GumboNode *> stack { output->root };
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement &element = node->v.element;
        const QString tag = element.tag == GUMBO_TAG_UNKNOWN
            ? QString::fromUtf8(element.original_tag.data, qsizetype(element.original_tag.length))
            : QString::fromLatin1(gumbo_normalized_tagname(element.tag));
        if (node != output->root
            && (element.tag_namespace != GUMBO_NAMESPACE_HTML || element.tag == GUMBO_TAG_SCRIPT
                || element.tag == GUMBO_TAG_IFRAME || element.tag == GUMBO_TAG_OBJECT || element.tag == GUMBO_TAG_EMBED
                || element.tag == GUMBO_TAG_STYLE || element.tag == GUMBO_TAG_BASE || element.tag == GUMBO_TAG_META
                || element.tag == GUMBO_TAG_LINK || element.tag == GUMBO_TAG_FORM || element.tag == GUMBO_TAG_FRAME))
            out << QStringLiteral("element <%1>").arg(tag);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QString name = QString::fromUtf8(attribute->name).toLower();
            const QString value = QString::fromUtf8(attribute->value);
            if (name.startsWith(QStringLiteral("on")))
                out << QStringLiteral("event attribute %1 on <%2>").arg(name, tag);
            if (name == u"style" && value.contains(QStringLiteral("url("), Qt::CaseInsensitive))
                out << QStringLiteral("style loading an address on <%1>").arg(tag);
            const bool address = name == u"href" || name == u"src" || name == u"action" || name == u"formaction"
                || name == u"xlink:href" || name == u"srcset" || name == u"poster" || name == u"background";
            // The stand-in for a web picture that was not loaded is added after the allow list.
            const bool blockedPicture = name == u"href" && value == QStringLiteral("quillhive-blocked:image");
            if (address && !blockedPicture
                && !QHHTMLSanitizer::isAllowedURL(value, name == u"src" && element.tag == GUMBO_TAG_IMG))
                out << QStringLiteral("address %1=\"%2\" on <%3>").arg(name, value, tag);
        }
        for (unsigned i = 0; i < element.children.length; ++i)
            stack.push_back(static_cast<const GumboNode *>(element.children.data[i]));
    }
    gumbo_destroy_output(&options, output);
    return out;
}

} // namespace QHHTMLInjectionCheck
