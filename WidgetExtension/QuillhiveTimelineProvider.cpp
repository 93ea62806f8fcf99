#include "QuillhiveTimelineProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <unistd.h>

QuillhiveTimelineProvider::QuillhiveTimelineProvider(bool preview, QObject *parent)
    : QObject(parent)
    , m_preview(preview)
    , m_entry(preview ? placeholder() : QuillhiveEntry { QDateTime::currentDateTimeUtc(), QHWidgetData::empty() })
{
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadMinutes * 60 * 1000);
    connect(&m_reloadTimer, &QTimer::timeout, this, &QuillhiveTimelineProvider::reload);
    m_minuteTimer.setSingleShot(true);
    m_minuteTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_minuteTimer, &QTimer::timeout, this, [this] {
        armMinuteTick();
        emit minutePassed();
    });
    armMinuteTick();
    if (!m_preview) {
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &QuillhiveTimelineProvider::reload);
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &QuillhiveTimelineProvider::reload);
        watch();
    }
    reload();
}

QuillhiveEntry QuillhiveTimelineProvider::placeholder()
{
    return { QDateTime::currentDateTimeUtc(), QHWidgetData::placeholder() };
}

QuillhiveEntry QuillhiveTimelineProvider::snapshot(bool preview)
{
    QHWidgetData data = preview ? QHWidgetData::placeholder() : readWidgetData();
    return { QDateTime::currentDateTimeUtc(), std::move(data) };
}

bool QuillhiveTimelineProvider::executableDeleted()
{
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return false;
    return QByteArray(target, length).endsWith(" (deleted)");
}

void QuillhiveTimelineProvider::watch()
{
    // The folder catches a file renamed over the old one; the file itself catches a writer that
    // rewrites it in place. A replaced file is a new one, so its watch is put back after each read.
    const std::optional<QString> path = widgetDataURL();
    if (!path)
        return;
    const QString folder = QFileInfo(*path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(*path) && QFileInfo::exists(*path))
        m_watcher.addPath(*path);
}

void QuillhiveTimelineProvider::armMinuteTick()
{
    const QTime now = QTime::currentTime();
    const int intoMinute = now.second() * 1000 + now.msec();
    // A little past the minute, so that a repaint at the tick already sees the new minute.
    m_minuteTimer.start(60 * 1000 - intoMinute + 20);
}

void QuillhiveTimelineProvider::reload()
{
    m_reloadTimer.start();
    const quint64 generation = ++m_started;
    const bool preview = m_preview;
    QPointer<QuillhiveTimelineProvider> self(this);
    QThreadPool::globalInstance()->start([self, generation, preview] {
        const bool gone = executableDeleted();
        const QuillhiveEntry entry = gone ? QuillhiveEntry {} : snapshot(preview);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, entry, gone] {
                if (self)
                    self->take(generation, entry, gone);
            },
            Qt::QueuedConnection);
    });
}

void QuillhiveTimelineProvider::take(quint64 generation, const QuillhiveEntry &entry, bool executableGone)
{
    if (executableGone) {
        // The program was removed or replaced by a newer one: this copy ends quietly.
        QCoreApplication::exit(0);
        return;
    }
    if (generation <= m_taken || generation != m_started)
        return;
    m_taken = generation;
    if (!m_preview)
        watch();
    m_entry = entry;
    emit entryChanged();
}
