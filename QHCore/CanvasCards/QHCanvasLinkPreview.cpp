/*
 * Decides whether a text is a web address and takes from an address what a link card can show: a
 * YouTube video's identifier or the site's name. Each public function parses its argument again
 * with QUrl's strict rules and keeps nothing between calls, so they can be called in any order.
 * Two of them answer none for unsuitable input, while the site name falls back to the text it was
 * given.
 */
#include "QHCore/CanvasCards/QHCanvasLinkPreview.h"

#include "QHPlatform/QHUnicode.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

bool isVideoID(const QString &id)
{
    if (id.size() < 6 || id.size() > 20)
        return false;
    // Unicode letters count as letters for QChar, so the bound of 128 keeps the identifier to
    // ASCII.
    for (QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

std::optional<QString> checked(const QString &id)
{
    return isVideoID(id) ? std::optional(id) : std::nullopt;
}

} // namespace

std::optional<QString> QHWebAddress::single(const QString &text)
{
    QString address = QHUnicode::trimmedWhitespaceAndNewlines(text);
    if (address.isEmpty())
        return std::nullopt;
    for (const QChar character : std::as_const(address))
        if (character.isSpace())
            return std::nullopt;
    // Without a scheme the text would fail the scheme test below, so this has to come before
    // parsing.
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    const QString host = url.host();
    if (!host.contains(QLatin1Char('.')) || host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')))
        return std::nullopt;
    return address;
}

std::optional<QString> QHWebAddress::youTubeVideoID(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (host == QLatin1String("youtu.be"))
        return parts.isEmpty() ? std::nullopt : checked(parts.first());
    // The dot in the suffix admits subdomains but not a host whose name merely ends in the same
    // letters.
    if (host != QLatin1String("youtube.com") && !host.endsWith(QLatin1String(".youtube.com")))
        return std::nullopt;
    if (parts.isEmpty())
        return std::nullopt;
    if (parts.first() == QLatin1String("watch"))
        return checked(QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded));
    static const QStringList prefixes { "embed", "shorts", "live", "v" };
    // The identifier is the second path part here; further parts are ignored.
    if (prefixes.contains(parts.first()) && parts.size() > 1)
        return checked(parts[1]);
    return std::nullopt;
}

QString QHWebAddress::site(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return address;
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return address;
    return host.toLower().startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}
