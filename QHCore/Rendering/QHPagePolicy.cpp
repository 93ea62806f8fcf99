/*
 * Computes hashes of inline scripts, puts them into a policy text and wraps that text in a meta
 * element.
 */
#include "QHPagePolicy.h"

#include "QHPlatform/QHRegex.h"

#include <QCryptographicHash>

QStringList QHPagePolicy::scriptHashes(const QString &piece)
{
    static const QHRegex scriptElement(QStringLiteral("<script>([\\s\\S]*?)</script>"));
    QStringList hashes;
    for (const QHRegex::Match &m : scriptElement.allMatches(piece)) {
        // The browser hashes the exact text between the tags as UTF-8, including a leading line
        // break, so a script changed after this point will not run.
        const QByteArray digest = QCryptographicHash::hash(m.captured(piece, 1).toUtf8(), QCryptographicHash::Sha256);
        const QString hash = QStringLiteral("'sha256-") + QString::fromLatin1(digest.toBase64()) + u'\'';
        if (!hashes.contains(hash))
            hashes.append(hash);
    }
    return hashes;
}

QString QHPagePolicy::policy(const QStringList &scriptHashes, const QStringList &imageSources)
{
    const QString scripts = scriptHashes.isEmpty() ? QStringLiteral("'none'") : scriptHashes.join(u' ');
    const QString images = imageSources.isEmpty() ? QStringLiteral("'none'") : imageSources.join(u' ');
    // base-uri and form-action do not fall back to default-src and so must be named.
    return QStringLiteral("default-src 'none'; script-src ") + scripts
        + QStringLiteral("; style-src 'unsafe-inline'; img-src ") + images
        + QStringLiteral("; font-src data:; base-uri 'none'; form-action 'none'");
}

QString QHPagePolicy::metaElement(const QString &policy)
{
    QString escaped = policy;
    // The ampersand goes first, or the one in "&quot;" would be escaped again. Single quotes can
    // stay, as the attribute uses double ones.
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + escaped + QStringLiteral("\">");
}
