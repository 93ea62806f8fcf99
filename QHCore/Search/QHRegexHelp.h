#pragma once
// The texts that explain pattern search to the user, its worked example and the address of the
// documentation page about it. The page's host is a setting of the build; without one there is
// no page.

#include <QString>
#include <QUrl>

#include <optional>

namespace QHRegexHelp {

QString title();
QString explanation();
QString exampleTitle();
QString example();
// The explanation, the example's title and the example, joined by blank lines.
QString alertMessage();
// "https://<host>/features/search/#regex-search"; none when the build names no host, or a host
// that does not make a secure address of that shape.
std::optional<QUrl> docsURL();
// The same for a given host: the address is built only from a bare host name.
std::optional<QUrl> docsURL(const QString &host);

} // namespace QHRegexHelp
