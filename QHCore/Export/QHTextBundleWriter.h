#pragma once
// A note written as a TextBundle: "info.json", the Markdown as "text.md" with its attachment links
// pointed into "assets", and a copy of each attachment there. Packages are built in a staging
// folder beside their place and swapped in whole, so a failure leaves what stood there before.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QHTextBundleWriter {

using Resolve = std::function<std::optional<QString>(const QString &reference)>;

// The three keys, sorted and indented.
QByteArray infoJSON();

// The attachment references of the Markdown in order, each once: the targets of pictures and
// links that are no web addresses, cut before "#", a leading ".attachments/" dropped, kept only
// when their type is an attachment type.
QStringList references(const QString &markdown);
// The Markdown with each "(reference)" of the copied references, with or without the
// ".attachments/" prefix and with any fragment, made "(assets/<last path component>)".
QString pointingIntoAssets(const QString &markdown, const QStringList &copied);

struct Written {
    // "<file name> — <reason>" for each attachment that could not be copied.
    QStringList failures;
};
// Writes the bundle at the path, replacing whatever is there only once the new one is complete.
// Throws a QHError when the bundle cannot be made; copy failures are listed, not thrown.
Written write(const QString &bundlePath, const QString &markdown, const Resolve &resolve);
// "1 attachment couldn’t be copied into the bundle", or the count with the plural.
QString copyFailureMessage(qsizetype count);

// Builds a folder with build() in a staging folder beside the path, then puts it at the path,
// swapping it with what is there, which is then removed. On a throw from build() or a failed
// swap the staging folder goes and the path keeps what it had; the error is thrown on.
void replacingFolder(const QString &path, const std::function<void(const QString &staging)> &build);

} // namespace QHTextBundleWriter
