/*
 * Supplies the fixed help texts about pattern search and builds the link to its documentation page
 * from a host set at build time.
 */
#include "QHRegexHelp.h"

#ifndef QH_DOCS_HOST
#define QH_DOCS_HOST ""
#endif

namespace QHRegexHelp {

QString title() { return QStringLiteral("Regex Search"); }

QString explanation()
{
    return QStringLiteral("Regex search matches patterns rather than literal words \u2014 useful for finding things you "
                          "can describe but not spell out, across every note.");
}

QString exampleTitle() { return QStringLiteral("Find every TODO or FIXME:"); }

QString example() { return QStringLiteral("\\b(TODO|FIXME)\\b"); }

QString alertMessage() { return explanation() + QStringLiteral("\n\n") + exampleTitle() + QStringLiteral("\n\n") + example(); }

// Letters, digits, dots and hyphens pass; "host:80" is refused at the colon.
std::optional<QUrl> docsURL(const QString &host)
{
    if (host.isEmpty())
        return std::nullopt;
    // A host that carries a path, a port, credentials or a query would change where the page is.
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-'))
            return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/features/search/"));
    url.setFragment(QStringLiteral("regex-search"));
    // In strict mode setHost() rejects a malformed name, which shows here as an invalid address or
    // an empty host.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> docsURL()
{
    // Built on the first call and kept, since the host can't change while the program runs.
    static const std::optional<QUrl> url = docsURL(QStringLiteral(QH_DOCS_HOST));
    return url;
}

} // namespace QHRegexHelp
