#include "QHTimeZoneWatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <unicode/timezone.h>

#include <ctime>

QHTimeZoneWatch &QHTimeZoneWatch::system()
{
    static auto *watch = new QHTimeZoneWatch(QStringLiteral("/etc/localtime"));
    return *watch;
}

QHTimeZoneWatch::QHTimeZoneWatch(const QString &zoneFilePath, QObject *parent)
    : QObject(parent)
    , m_path(zoneFilePath)
{
    m_identity = identity();
    const QString folder = QFileInfo(m_path).absolutePath();
    m_watcher.addPath(folder);
    if (QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &QHTimeZoneWatch::check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &QHTimeZoneWatch::check);
}

QByteArray QHTimeZoneWatch::identity() const
{
    const QFileInfo info(m_path);
    QByteArray result = info.symLinkTarget().toUtf8();
    result += '\n';
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        result += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    return result;
}

void QHTimeZoneWatch::check()
{
    // A replaced file drops out of the watcher; watch whatever now stands at the path.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
    // The folder's events include every other file in it (all of /etc): only a new zone counts.
    const QByteArray now = identity();
    if (now == m_identity)
        return;
    m_identity = now;
    emit systemTimeZoneChanged();
}

void QHTimeZoneWatch::resetSystemTimeZone()
{
    tzset();
    // ICU keeps the host zone it detected first; detecting again reads TZ and /etc/localtime anew.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}
