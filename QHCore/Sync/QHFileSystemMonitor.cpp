/*
 * Turns raw watcher events into batches of file changes. start() creates the one QHFileWatcher and
 * gives it isWatchedFolder as its folder filter; the batches it then signals go through changes(),
 * which sifts file names with isWatchedPath and leaves the rest to the callback. The watcher
 * pointer doubles as the running state: it is set only once the root has been added, and stop()
 * clears it.
 */
#include "QHFileSystemMonitor.h"

#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/Sync/QHSyncLog.h"
#include "QHPlatform/QHFolderListing.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHPath.h"

#include <QFileInfo>

const QSet<QString> &QHFileSystemMonitor::noteHiddenDirs()
{
    static const QSet<QString> dirs { QStringLiteral(".daily"), QStringLiteral(".trash"),
        QStringLiteral(".templates") };
    return dirs;
}

QHFileSystemMonitor::QHFileSystemMonitor(
    QString rootURL, QSet<QString> extensions, QSet<QString> allowedHiddenDirs, OnChange onChange, QObject *parent)
    : QObject(parent)
    , m_rootURL(std::move(rootURL))
    , m_onChange(std::move(onChange))
    , m_extensions(std::move(extensions))
    , m_allowedHiddenDirs(std::move(allowedHiddenDirs))
{
}

QHFileSystemMonitor::~QHFileSystemMonitor()
{
    // Deletes the watcher here rather than leaving it to QObject's destructor, which deletes
    // children only after m_allowedHiddenDirs, read by the folder filter, is gone.
    stop();
}

void QHFileSystemMonitor::setBatchInterval(int milliseconds)
{
    // Kept as well as passed on, so an interval set before start() reaches the watcher created
    // there.
    m_batchInterval = milliseconds;
    if (m_watcher)
        m_watcher->setBatchInterval(milliseconds);
}

void QHFileSystemMonitor::start()
{
    if (m_watcher)
        return;
    auto *watcher = new QHFileWatcher(this);
    watcher->setBatchInterval(m_batchInterval);
    // Folders whose files are never reported are not worth a watch of their own.
    watcher->setFolderFilter([this](const QString &folder) { return isWatchedFolder(folder); });
    watcher->setOwnWriteFilter(&QHOwnFileContent::fileIsOwnWrite);
    connect(watcher, &QHFileWatcher::eventsReady, this, [this](const QList<QHFileWatcher::Event> &events) {
        QStringList notText;
        const QList<FileChange> batch = changes(events, &notText);
        QHFolderListing::reportNotText(qhSyncLog, notText);
        if (!batch.isEmpty() && m_onChange)
            m_onChange(batch);
    });
    connect(watcher, &QHFileWatcher::overflowed, this, &QHFileSystemMonitor::overflowed);
    // Added once the filters and connections are in place. On failure m_watcher stays null, so
    // isRunning() is false and start() can be tried again.
    if (!watcher->addRoot(m_rootURL, true)) {
        delete watcher;
        return;
    }
    m_watcher = watcher;
}

void QHFileSystemMonitor::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
}

bool QHFileSystemMonitor::isWatchedFolder(const QString &folder) const
{
    const QString name = QFileInfo(folder).fileName();
    // Tested before the allowed set, so a package stays out even when its name is allowed.
    if (QHPath::isPackageName(name))
        return false;
    return !name.startsWith(u'.') || m_allowedHiddenDirs.contains(name);
}

bool QHFileSystemMonitor::isWatchedPath(const QString &path) const
{
    const QFileInfo info(path);
    // The suffix is lowered before the lookup, so Note.MD matches md; the set itself must hold
    // lower-case extensions without a dot.
    if (!m_extensions.contains(info.suffix().toLower()))
        return false;
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    // The file's own name is among the components: with only .trash allowed, .trash/a.md passes
    // while .git/a.md and .a.md do not.
    for (const QString &component : components) {
        if (component.startsWith(u'.') && component != u"." && component != u".."
            && !m_allowedHiddenDirs.contains(component))
            return false;
    }
    // A conflict copy is a version of its note, offered to the conflict queue, not a note.
    return !QHFileVersions::isConflictCopyName(info.fileName());
}

QList<QHFileSystemMonitor::FileChange> QHFileSystemMonitor::changes(
    const QList<QHFileWatcher::Event> &events, QStringList *notText) const
{
    using Kind = QHFileWatcher::Event::Kind;
    QList<FileChange> result;
    for (const QHFileWatcher::Event &event : events) {
        // Told or not, such an event ends here and never becomes a change.
        if (!event.nameIsText) {
            const bool told = event.isDirectory ? isWatchedFolder(event.path) : isWatchedPath(event.path);
            if (notText && told)
                notText->append(event.path);
            continue;
        }
        if (event.isDirectory)
            continue;
        switch (event.kind) {
        case Kind::created:
            if (isWatchedPath(event.path))
                result.append({ FileChange::Kind::created, event.path });
            break;
        case Kind::modified:
            if (isWatchedPath(event.path))
                result.append({ FileChange::Kind::modified, event.path });
            break;
        case Kind::removed:
            if (isWatchedPath(event.path))
                result.append({ FileChange::Kind::deleted, event.path });
            break;
        // Each end is tested on its own. With md the one extension, a.md to b.md gives deleted and
        // created, a.tmp to a.md only created, a.md to a.txt only deleted.
        case Kind::moved:
            // A rename is the old name gone and the new one present, if it still is.
            if (isWatchedPath(event.oldPath))
                result.append({ FileChange::Kind::deleted, event.oldPath });
            if (isWatchedPath(event.path))
                result.append({ QFileInfo::exists(event.path) ? FileChange::Kind::created : FileChange::Kind::deleted,
                    event.path });
            break;
        }
    }
    return result;
}
