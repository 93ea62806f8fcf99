/*
 * Writes links to notes and tasks and reads them back. In fromUrl the scheme and the host decide
 * whether a link belongs here at all, and only then are its query items searched for a target. No
 * value therefore means a link for someone else, while an unreadable target means one of these
 * links that names nothing usable.
 */
#include "QHDeepLink.h"

#include "QHPlatform/QHUuidText.h"

#include <QUrlQuery>

namespace {
const QString kScheme = QStringLiteral("quillhive");

// Only the first item of a name counts, even when a later one would read.
std::optional<QString> firstItem(const QList<std::pair<QString, QString>> &items, const QString &name)
{
    for (const auto &[key, value] : items)
        if (key == name)
            return value;
    return std::nullopt;
}

std::optional<QUuid> uuidItem(const QList<std::pair<QString, QString>> &items, const QString &name)
{
    const auto value = firstItem(items, name);
    return value ? QHUuidText::parse(*value) : std::nullopt;
}
} // namespace

QString QHDeepLinkBuilder::note(const QUuid &id)
{
    return QStringLiteral("quillhive://open?id=") + QHUuidText::canonical(id);
}

std::optional<QString> QHDeepLinkBuilder::task(
    const QUuid &id, const QUuid &noteID, const std::optional<QUuid> &collectionID)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QHUuidText::canonical(id));
    query.addQueryItem(QStringLiteral("note"), QHUuidText::canonical(noteID));
    if (collectionID)
        query.addQueryItem(QStringLiteral("collection"), QHUuidText::canonical(*collectionID));
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(QStringLiteral("task"));
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QHDeepLinkTarget> QHDeepLinkTarget::fromUrl(const QUrl &url)
{
    if (url.scheme().toLower() != kScheme)
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host != u"open" && host != u"task")
        return std::nullopt;

    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (host == u"open") {
        // An id that is missing or does not parse is no failure yet: "uuid" is tried next and then
        // a title that is not empty, so "open?id=x&title=Plan" gives the title "Plan".
        if (auto id = uuidItem(items, QStringLiteral("id")))
            return note(*id);
        if (auto id = uuidItem(items, QStringLiteral("uuid")))
            return note(*id);
        if (const auto title = firstItem(items, QStringLiteral("title")); title && !title->isEmpty())
            return titled(*title);
        return unreadable();
    }
    const auto id = uuidItem(items, QStringLiteral("id"));
    const auto noteID = uuidItem(items, QStringLiteral("note"));
    // Both UUIDs are needed, as there is no fallback for a task. A collection in the link is not
    // carried into the target.
    if (id && noteID)
        return task(*id, *noteID);
    return unreadable();
}

// Compares just the fields that the kind uses; two unreadable targets are equal.
bool operator==(const QHDeepLinkTarget &a, const QHDeepLinkTarget &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case QHDeepLinkTarget::Kind::note:
        return a.id == b.id;
    case QHDeepLinkTarget::Kind::task:
        return a.id == b.id && a.noteID == b.noteID;
    case QHDeepLinkTarget::Kind::title:
        return a.title == b.title;
    case QHDeepLinkTarget::Kind::unreadable:
        return true;
    }
    return false;
}
