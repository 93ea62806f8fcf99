/*
 * Turns raw inotify records into batches of Event for whoever is connected to eventsReady. The
 * socket notifier calls readEvents, which drains the descriptor, keeps the folder maps in step and
 * passes each change to note. There it is merged with what is pending, until a timer or an
 * overflow has flush send the batch. m_folders (descriptor to path) and m_watchOf (path to
 * descriptor) mirror each other, so watchFolder, forgetFolder and renameFolder update both.
 * Changes are reported only after addRoot has placed a watch.
 */
#include "QHFileWatcher.h"

#include "QHPlatform/QHFolderListing.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {
// IN_ONLYDIR together with IN_DONT_FOLLOW makes adding a watch fail for a symbolic link, so links
// to folders are not followed.
constexpr uint32_t kFolderMask
    = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;

// The slash keeps siblings apart: "/a/notes2" is not inside "/a/notes", while "/a/notes/x" and
// "/a/notes" itself are.
bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Gives roots one spelling, so that "/notes/" and "/notes/./" both become "/notes" and removeRoot
// finds what addRoot stored. Symbolic links are not resolved.
QString cleaned(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}
} // namespace

QHFileWatcher::QHFileWatcher(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, because readEvents reads until nothing is left; a blocking descriptor would
    // hang its last read. On failure m_fd stays negative and addRoot refuses every folder.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &QHFileWatcher::readEvents);
    }
    m_quiet.setSingleShot(true);
    m_deadline.setSingleShot(true);
    setBatchInterval(50);
    connect(&m_quiet, &QTimer::timeout, this, &QHFileWatcher::flush);
    connect(&m_deadline, &QTimer::timeout, this, &QHFileWatcher::flush);
}

QHFileWatcher::~QHFileWatcher()
{
    if (m_fd >= 0)
        close(m_fd);
}

void QHFileWatcher::setFolderFilter(std::function<bool(const QString &)> filter)
{
    m_folderFilter = std::move(filter);
}

void QHFileWatcher::setOwnWriteFilter(std::function<bool(const QString &)> filter)
{
    m_ownWriteFilter = std::move(filter);
}

void QHFileWatcher::setBatchInterval(int milliseconds)
{
    // With 50 the quiet timer fires 50 ms after the last noted event and the deadline 500 ms after
    // a batch began.
    m_quiet.setInterval(milliseconds);
    m_deadline.setInterval(milliseconds * 10);
}

bool QHFileWatcher::addRoot(const QString &folder, bool recursive)
{
    const QString root = cleaned(folder);
    if (m_fd < 0 || !QFileInfo(root).isDir())
        return false;
    m_roots.insert(root, recursive);
    // The root's present contents are not reported, only its later changes. Failure of this first
    // watch undoes the registration.
    if (watchFolder(root, recursive, false) < 0) {
        m_roots.remove(root);
        return false;
    }
    return true;
}

void QHFileWatcher::removeRoot(const QString &folder)
{
    const QString root = cleaned(folder);
    if (!m_roots.remove(root))
        return;
    forgetFolder(root);
}

QStringList QHFileWatcher::watchedFolders() const
{
    QStringList folders = m_watchOf.keys();
    folders.sort();
    return folders;
}

bool QHFileWatcher::isRecursive(const QString &folder) const
{
    for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it)
        if (isInside(folder, it.key()))
            return it.value();
    return false;
}

int QHFileWatcher::watchFolder(const QString &folder, bool recursive, bool reportContents)
{
    // The watch comes before the listing: an item created between the two is then seen at least
    // once. If both see it, note merges the two created events into one.
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderMask);
    if (wd < 0)
        return wd;
    m_folders.insert(wd, folder);
    m_watchOf.insert(folder, wd);
    // Whatever the folder already holds appeared before its watch did, so it is reported here;
    // otherwise only its folders are looked at.
    if (!reportContents && !recursive)
        return wd;
    QList<QHFolderListing::Entry> notText;
    const auto entries = QHFolderListing::entries(
        folder, [reportContents](std::string_view, bool isDirectory) { return reportContents || isDirectory; },
        &notText);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // A folder's first listing is its scan's to tell about; one that appears later is told here.
    if (reportContents) {
        for (const QHFolderListing::Entry &entry : std::as_const(notText))
            note({ Event::Kind::created, prefix + entry.name, {}, entry.isDirectory, false });
    }
    for (const QHFolderListing::Entry &entry : entries.value_or(QList<QHFolderListing::Entry>())) {
        const QString path = prefix + entry.name;
        if (reportContents)
            note({ Event::Kind::created, path, {}, entry.isDirectory });
        // A folder the filter refuses is still reported, but not entered. The result of the nested
        // call is ignored, so one folder that cannot be watched does not stop its siblings.
        if (entry.isDirectory && recursive && (!m_folderFilter || m_folderFilter(path)))
            watchFolder(path, true, reportContents);
    }
    return wd;
}

void QHFileWatcher::forgetFolder(const QString &folder)
{
    for (auto it = m_watchOf.begin(); it != m_watchOf.end();) {
        if (isInside(it.key(), folder)) {
            // A watch follows the folder itself, not its path, so one moved out of the tree would
            // go on sending events under its old path. The maps are cleared here at once, and the
            // IN_IGNORED that follows finds nothing to remove.
            inotify_rm_watch(m_fd, it.value());
            m_folders.remove(it.value());
            it = m_watchOf.erase(it);
        } else {
            ++it;
        }
    }
}

void QHFileWatcher::renameFolder(const QString &from, const QString &to)
{
    // The descriptors stay valid across a rename; only the paths change. Moving "/n/a" to "/n/b"
    // turns "/n/a/x" into "/n/b" plus "/x". New entries are gathered apart, since inserting into
    // the hash during the walk could invalidate the iterator.
    QHash<QString, int> renamed;
    for (auto it = m_watchOf.begin(); it != m_watchOf.end();) {
        if (isInside(it.key(), from)) {
            const QString path = to + it.key().mid(from.size());
            renamed.insert(path, it.value());
            m_folders.insert(it.value(), path);
            it = m_watchOf.erase(it);
        } else {
            ++it;
        }
    }
    m_watchOf.insert(renamed);
}

void QHFileWatcher::readEvents()
{
    struct Departure {
        QString path;
        bool isDirectory;
    };
    // Old halves of renames, keyed by the cookie both halves share. They are kept across reads
    // until the queue is drained, as a pair may straddle two buffers.
    QHash<uint32_t, Departure> departures;
    bool overflow = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break;
        }
        for (const char *p = buffer; p < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            // The kernel has dropped this watch, for example because its folder was deleted.
            if (event->mask & IN_IGNORED) {
                m_watchOf.remove(m_folders.take(event->wd));
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            // Skips events left over from forgotten watches, and those without a name, which
            // concern the watched folder itself.
            if (folder == m_folders.cend() || event->len == 0)
                continue;
            const QString path = *folder + u'/' + QFile::decodeName(event->name);
            const bool isDirectory = event->mask & IN_ISDIR;
            if (!QHFolderListing::isTextName(event->name)) {
                // Nothing can be done with the item at that path but say that it arrived. Renamed
                // to such a name, the item leaves its old one; renamed from one, it is new.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    const auto from = departures.constFind(event->cookie);
                    if ((event->mask & IN_MOVED_TO) && from != departures.cend()) {
                        note({ Event::Kind::removed, from->path, {}, from->isDirectory });
                        if (from->isDirectory)
                            forgetFolder(from->path);
                        departures.erase(from);
                    }
                    note({ Event::Kind::created, path, {}, isDirectory, false });
                }
                continue;
            }
            const bool descend = isDirectory && isRecursive(*folder) && (!m_folderFilter || m_folderFilter(path));
            if (event->mask & IN_CREATE) {
                note({ Event::Kind::created, path, {}, isDirectory });
                // Items may have been put in the new folder before its watch existed, as when
                // nested folders are made in one go, so its contents are reported too.
                if (descend)
                    watchFolder(path, true, true);
            } else if (event->mask & IN_CLOSE_WRITE) {
                note({ Event::Kind::modified, path, {}, false });
            } else if (event->mask & IN_DELETE) {
                note({ Event::Kind::removed, path, {}, isDirectory });
                if (isDirectory)
                    forgetFolder(path);
            } else if (event->mask & IN_MOVED_FROM) {
                departures.insert(event->cookie, { path, isDirectory });
            } else if (event->mask & IN_MOVED_TO) {
                if (const auto from = departures.constFind(event->cookie); from != departures.cend()) {
                    if (isDirectory)
                        renameFolder(from->path, path);
                    note({ Event::Kind::moved, path, from->path, isDirectory });
                    departures.erase(from);
                } else {
                    // No old half is known: the item came from outside the watched folders or had
                    // a name that is not text, so it counts as new.
                    note({ Event::Kind::created, path, {}, isDirectory });
                    if (descend)
                        watchFolder(path, true, true);
                }
            }
        }
    }
    // A move whose other half never came left the watched tree.
    for (const Departure &gone : std::as_const(departures)) {
        note({ Event::Kind::removed, gone.path, {}, gone.isDirectory });
        if (gone.isDirectory)
            forgetFolder(gone.path);
    }
    if (overflow) {
        // What was gathered goes out first, so that receivers get the known changes before they
        // are told to look again.
        flush();
        emit overflowed();
    }
}

// Merges an event into the pending batch. At most one created or modified event per path is
// pending at a time, which pendingChange relies on when it takes the first match.
void QHFileWatcher::note(Event event)
{
    using Kind = Event::Kind;
    const auto pendingChange = [this](const QString &path) {
        return std::find_if(m_pending.begin(), m_pending.end(),
            [&](const Event &e) { return e.path == path && (e.kind == Kind::created || e.kind == Kind::modified); });
    };
    switch (event.kind) {
    case Kind::created:
    case Kind::removed:
        // A newer appearance or removal replaces the earlier change: created then removed leaves
        // just removed. Pending moves stay.
        m_pending.removeIf([&](const Event &e) {
            return e.path == event.path && (e.kind == Kind::created || e.kind == Kind::modified);
        });
        break;
    case Kind::modified:
        // The receiver will read the file anyway, whether it is pending as created or modified.
        // Returning here also leaves the quiet timer as it was.
        if (pendingChange(event.path) != m_pending.end())
            return;
        break;
    case Kind::moved: {
        const auto earlier = pendingChange(event.oldPath);
        if (earlier == m_pending.end())
            break;
        // Read before the removals below, which invalidate the iterator.
        const bool appearedInBatch = earlier->kind == Kind::created;
        m_pending.removeIf([&](const Event &e) { return e.path == event.oldPath; });
        m_pending.removeIf([&](const Event &e) { return e.path == event.path && e.kind != Kind::removed; });
        // Written under another name and renamed into place, as atomic saves do: to whoever
        // reads the batch, only the destination changed.
        if (appearedInBatch) {
            // Example: created "a.tmp", then moved to "a.md", leaves a single modified "a.md".
            event = { Kind::modified, event.path, {}, event.isDirectory };
            break;
        }
        // Changed, then moved: the move, and the change now at its new place.
        if (m_pending.isEmpty())
            m_deadline.start();
        m_pending.append(event);
        event = { Kind::modified, event.path, {}, event.isDirectory };
        break;
    }
    }
    // The deadline starts with the first event of a batch and is not extended by later ones,
    // whereas each event noted restarts the quiet timer. At 50 ms, events every 30 ms would hold
    // off the quiet timer, yet the batch leaves at 500 ms.
    if (m_pending.isEmpty())
        m_deadline.start();
    m_pending.append(std::move(event));
    m_quiet.start();
}

void QHFileWatcher::flush()
{
    m_quiet.stop();
    m_deadline.stop();
    QList<Event> batch;
    // Emptied before the signal, so that events noted while receivers run start a new batch.
    batch.swap(m_pending);
    if (m_ownWriteFilter)
        batch.removeIf([this](const Event &e) {
            // Folders and removals are always delivered; a removed file leaves nothing for the
            // filter to look at. A move is judged by its new path.
            return !e.isDirectory && e.kind != Event::Kind::removed && m_ownWriteFilter(e.path);
        });
    if (!batch.isEmpty())
        emit eventsReady(batch);
}
