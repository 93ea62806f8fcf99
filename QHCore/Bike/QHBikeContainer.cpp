/*
 * Translates between container kinds, file extensions and the path of the text inside. The path
 * functions build on the extension lookup, and that on the spelling of each kind, so a spelling is
 * changed in one place. Only strings are examined and the disk is not read, so an answer does not
 * mean that the file exists.
 */
#include "QHBikeContainer.h"

#include <QFileInfo>

QString QHBikeContainers::ext(QHBikeContainer container)
{
    switch (container) {
    case QHBikeContainer::bike:
        return QStringLiteral("bike");
    case QHBikeContainer::html:
        return QStringLiteral("html");
    case QHBikeContainer::biked:
        return QStringLiteral("biked");
    case QHBikeContainer::htmld:
        return QStringLiteral("htmld");
    }
    return {};
}

bool QHBikeContainers::isPackage(QHBikeContainer container)
{
    return container == QHBikeContainer::biked || container == QHBikeContainer::htmld;
}

std::optional<QString> QHBikeContainers::innerFilename(QHBikeContainer container)
{
    switch (container) {
    case QHBikeContainer::biked:
        return QStringLiteral("text.bike");
    case QHBikeContainer::htmld:
        return QStringLiteral("text.html");
    default:
        return std::nullopt;
    }
}

// Expects the extension without its dot. A new kind must also be added to this list, or it will
// not be recognised.
std::optional<QHBikeContainer> QHBikeContainers::of(const QString &extension)
{
    const QString lower = extension.toLower();
    for (const QHBikeContainer container :
        { QHBikeContainer::bike, QHBikeContainer::html, QHBikeContainer::biked, QHBikeContainer::htmld })
        if (ext(container) == lower)
            return container;
    return std::nullopt;
}

namespace {
// A package is a folder, so its path may come with a trailing slash.
QString withoutTrailingSlashes(QString path)
{
    // The size check keeps a lone "/" from becoming empty.
    while (path.endsWith(u'/') && path.size() > 1)
        path.chop(1);
    return path;
}
} // namespace

std::optional<QHBikeContainer> QHBikeContainers::ofPath(const QString &path)
{
    // With its trailing slash, "Notes.biked/" would have an empty file name and so no suffix.
    return of(QFileInfo(withoutTrailingSlashes(path)).suffix());
}

std::optional<QString> QHBikeContainers::textPath(const QString &path)
{
    const auto container = ofPath(path);
    if (!container)
        return std::nullopt;
    const auto inner = innerFilename(*container);
    // A plain file's path is returned exactly as given.
    if (!inner)
        return path;
    return withoutTrailingSlashes(path) + u'/' + *inner;
}

bool QHBikeContainers::isUntitledPlaceholder(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(u'.');
    if (dot < 0 || filename.mid(dot + 1).toLower() != u"bike")
        return false;
    const QStringView base = QStringView(filename).left(dot);
    if (!base.startsWith(u"Untitled"))
        return false;
    // Skips the eight letters of "Untitled", matched in exact case. "Untitled.bike" leaves nothing
    // to check and passes.
    for (const QChar c : base.mid(8))
        if (c != u' ' && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}
