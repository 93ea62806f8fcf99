/*
 * Asks the desktop's file manager over D-Bus to show the files, and opens a folder when that call
 * fails.
 */
#include "QHFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int kReplyTimeoutMS = 3000;

} // namespace

bool QHFileManager::showItems(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // The second argument is the startup id, left empty.
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kReplyTimeoutMS);
    // An error or three seconds without an answer, during which this thread blocks, leads to the
    // fallback, which opens only the first path's folder.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}
