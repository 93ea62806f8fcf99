#include "Quillhive/Preview/QHPreviewNavigationPolicy.h"

QHPreviewNavigationPolicy::Decision QHPreviewNavigationPolicy::decide(
    const QUrl &url, bool isLinkClick, const QUrl &currentURL)
{
    if (!isLinkClick || url.isEmpty())
        return Decision::allow;
    // The page is served from the asset scheme, so its own anchors (footnotes, headings) name it.
    if (url.hasFragment() && !currentURL.isEmpty()
        && url.adjusted(QUrl::RemoveFragment) == currentURL.adjusted(QUrl::RemoveFragment))
        return Decision::allow;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"quillhive-blocked")
        return Decision::showRemotePictureNotice;
    if (scheme == u"quillhive")
        return Decision::openNoteLink;
    if (scheme == u"quillhive-asset")
        return Decision::openAttachment;
    if (scheme == u"http" || scheme == u"https")
        return Decision::openInBrowser;
    const QString link = url.toString(QUrl::FullyEncoded);
    const qsizetype hash = link.indexOf(u'#');
    if (hash < 0)
        return Decision::cancel;
    const QString current
        = currentURL.isEmpty() ? QStringLiteral("about:blank") : currentURL.toString(QUrl::FullyEncoded);
    const QString linkPart = link.left(hash);
    const QString currentPart = current.left(current.indexOf(u'#') < 0 ? current.size() : current.indexOf(u'#'));
    return linkPart.isEmpty() || linkPart == currentPart ? Decision::allow : Decision::cancel;
}

QString QHPreviewNavigationPolicy::attachmentReference(const QUrl &url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    return decoded.isEmpty() && !path.isEmpty() ? path : decoded;
}
