/*
 * Watches one folder through a file system monitor and calls the owner back when a board file
 * directly in it changes. Each start takes a new generation number, and both the monitor's
 * callback and the queued first report compare it before calling out.
 */
#include "QHCore/Whiteboards/QHWhiteboardWatcher.h"

#include "QHCore/Sync/QHFileSystemMonitor.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

QHWhiteboardWatcher::QHWhiteboardWatcher(std::function<void()> onChange, QObject *parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
{
}

QHWhiteboardWatcher::~QHWhiteboardWatcher() = default;

QString QHWhiteboardWatcher::directory() const
{
    return m_monitor ? m_monitor->rootURL() : QString();
}

void QHWhiteboardWatcher::start(const QString &directory)
{
    if (m_monitor || directory.isEmpty() || !QFileInfo(directory).isDir())
        return;
    // Made absolute because the absolutePath() of a change is compared with it as text.
    const QString folder = QFileInfo(directory).absoluteFilePath();
    const int generation = ++m_generation;
    QPointer<QHWhiteboardWatcher> self(this);
    // Boards lie directly in the folder; a ".canvas" file deeper down is no board.
    m_monitor = std::make_unique<QHFileSystemMonitor>(folder, QSet<QString> { QHWhiteboardStore::fileExtension },
        QSet<QString>(), [self, folder, generation](const QList<QHFileSystemMonitor::FileChange> &changes) {
            const bool boards = std::any_of(changes.cbegin(), changes.cend(), [&folder](const QHFileSystemMonitor::FileChange &change) {
                return QFileInfo(change.url).absolutePath() == folder;
            });
            if (boards && self && self->m_generation == generation && self->m_onChange)
                self->m_onChange();
        });
    m_monitor->start();
    // Queued, so start() has returned before the owner's callback runs.
    QTimer::singleShot(0, this, [this, generation] {
        if (m_generation == generation && m_monitor && m_onChange)
            m_onChange();
    });
}

void QHWhiteboardWatcher::stop()
{
    // Raised before the monitor goes, so a first report still queued finds another number and is
    // dropped.
    ++m_generation;
    if (m_monitor)
        m_monitor->stop();
    m_monitor.reset();
}
