#pragma once
// The application's own "quillhive" links to a note or a task: QHDeepLinkBuilder writes them and
// QHDeepLinkTarget reads one back into what it points at. The other hosts of the scheme belong
// to the application's link router.

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace QHDeepLinkBuilder {
// "quillhive://open?id=" and the note's UUID.
QString note(const QUuid &id);
// "quillhive://task?id=…&note=…" with "&collection=…" when a collection is given.
std::optional<QString> task(const QUuid &id, const QUuid &noteID, const std::optional<QUuid> &collectionID);
} // namespace QHDeepLinkBuilder

struct QHDeepLinkTarget {
    enum class Kind { note, task, title, unreadable };

    Kind kind = Kind::unreadable;
    // note: the note; task: the task.
    QUuid id;
    // task: the note that holds it.
    QUuid noteID;
    // title: the note's title.
    QString title;

    static QHDeepLinkTarget note(const QUuid &id) { return { Kind::note, id, {}, {} }; }
    static QHDeepLinkTarget task(const QUuid &id, const QUuid &noteID) { return { Kind::task, id, noteID, {} }; }
    static QHDeepLinkTarget titled(const QString &title) { return { Kind::title, {}, {}, title }; }
    static QHDeepLinkTarget unreadable() { return {}; }

    // None unless the link is of the scheme with the host "open" or "task" (either in any case);
    // such a link whose target cannot be read is unreadable.
    static std::optional<QHDeepLinkTarget> fromUrl(const QUrl &url);

    friend bool operator==(const QHDeepLinkTarget &a, const QHDeepLinkTarget &b);
};
