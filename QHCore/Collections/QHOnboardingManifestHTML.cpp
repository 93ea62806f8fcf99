// Onboarding pages come from a web address, so their Markdown is rendered without the raw-HTML
// pass-through and with the tag filter, and links are limited to https: addresses.

#include "QHOnboardingManifest.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QList>

#include <memory>

namespace {

struct ParserDeleter {
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};

std::optional<QUrl> resolved(const char *address, const std::optional<QString> &baseURL)
{
    const QUrl url(QString::fromUtf8(address ? address : ""), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isRelative() && baseURL) {
        const QUrl base(*baseURL, QUrl::StrictMode);
        if (base.isValid() && !base.isRelative())
            return base.resolved(url);
    }
    return url;
}

// Puts the link's text where the link was.
void unwrap(cmark_node *link)
{
    while (cmark_node *child = cmark_node_first_child(link)) {
        cmark_node_unlink(child);
        cmark_node_insert_before(link, child);
    }
    cmark_node_unlink(link);
    cmark_node_free(link);
}

} // namespace

bool QHOnboardingPage::opensLink(const QUrl &url)
{
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

QString QHOnboardingPage::safeHTML(const std::optional<QString> &baseURL) const
{
    cmark_gfm_core_extensions_ensure_registered();
    // Without CMARK_OPT_UNSAFE raw HTML becomes a comment and javascript:, vbscript:, file: and
    // data: addresses are emptied.
    const int options = CMARK_OPT_DEFAULT;
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(options));
    for (const char *name : { "table", "strikethrough", "autolink", "tagfilter" })
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    const QByteArray text = markdown.toUtf8();
    cmark_parser_feed(parser.get(), text.constData(), size_t(text.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));

    QList<cmark_node *> blockedLinks;
    cmark_iter *iter = cmark_iter_new(document.get());
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        const int type = cmark_node_get_type(node);
        if (type == CMARK_NODE_LINK) {
            const auto url = resolved(cmark_node_get_url(node), baseURL);
            if (url && opensLink(*url))
                cmark_node_set_url(node, url->toString(QUrl::FullyEncoded).toUtf8().constData());
            else
                blockedLinks.append(node);
        } else if (type == CMARK_NODE_IMAGE) {
            const auto url = resolved(cmark_node_get_url(node), baseURL);
            cmark_node_set_url(node, url ? url->toString(QUrl::FullyEncoded).toUtf8().constData() : "");
        }
    }
    cmark_iter_free(iter);
    // The tree changes only once the walk over it has ended.
    for (cmark_node *link : std::as_const(blockedLinks))
        unwrap(link);

    char *html = cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
    const QString result = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return result;
}
