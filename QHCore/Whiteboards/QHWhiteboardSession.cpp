/*
 * Ties one board file to its controller: it loads the document, saves edits after a pause, and
 * polls the file to merge in what others write. Disk work goes through the shared QHWhiteboardIO
 * with copies of the data, and the answers change the session in callbacks. m_base, m_lastBytes
 * and m_lastModified describe the file as last seen and are what saves, merges and polls compare
 * against. open() comes first, since edits are saved in State::ready alone; close() writes what is
 * left, while abandon() drops it. Callbacks that arrive after either of them check m_isClosed.
 */
#include "QHCore/Whiteboards/QHWhiteboardSession.h"

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"

#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSemaphore>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

namespace {

// A one-shot timer with at most one piece of work. Scheduling again replaces the work and restarts
// the wait, which is how a run of quick edits ends in a single save.
class QtTimer final : public QHWhiteboardSession::Timer {
public:
    QtTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The member is emptied before the work runs, so the work may call schedule() again,
            // as a poll or save can, without its new work being cleared or the running function
            // being replaced under it.
            if (m_work)
                std::exchange(m_work, {})();
        });
    }
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        m_work = std::move(work);
        m_timer.start(delay);
    }
    void cancel() override
    {
        m_timer.stop();
        m_work = {};
    }

private:
    QTimer m_timer;
    std::function<void()> m_work;
};

// The sessions now alive, not owned: the constructor adds each one and the destructor takes it
// out. flushOpenSessionsForQuit() walks this list.
QList<QHWhiteboardSession *> &openSessions()
{
    static QList<QHWhiteboardSession *> sessions;
    return sessions;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

QHWhiteboardSession::QHWhiteboardSession(const QHWhiteboardFile &file, std::unique_ptr<QHWhiteboardController> controller,
    TimerFactory timers, QObject *parent)
    : QObject(parent)
    , m_file(file)
    , m_controller(std::move(controller))
    , m_isSample(QHWhiteboardSamples::isSample(file.url))
{
    if (!timers)
        timers = [] { return std::make_unique<QtTimer>(); };
    // Two timers, because scheduling replaces pending work: with a shared one, each edit would
    // cancel the next poll.
    m_saveTask = timers();
    m_watchTask = timers();
    m_controller->isScratch = m_isSample;
    m_controller->session = this;
    if (!m_controller->isScratch) {
        m_taskListSource = std::make_unique<QHWhiteboardTaskListSource>(*m_controller);
        // The controller keeps this callback, so it holds the source weakly and does nothing once
        // the source is gone.
        m_controller->onTaskListsChanged = [source = QPointer(m_taskListSource.get())] {
            if (source)
                source->refresh();
        };
    }
    openSessions().append(this);
}

QHWhiteboardSession::~QHWhiteboardSession()
{
    openSessions().removeAll(this);
    stopObservingBoards();
    // Edits can still be unsaved here, for instance when the last save failed. The job gets copies
    // of everything, since the session no longer exists when it runs. If the file is damaged, the
    // edits go into a copy beside it.
    if (m_dirty && m_state == State::ready) {
        // Nobody waits for the answer any more; the write still lands.
        const QHCanvasDocument mine = m_controller->document();
        const QHCanvasDocument base = m_base;
        const std::optional<QByteArray> lastBytes = m_lastBytes;
        const QString path = m_file.path();
        QHWhiteboardIO::shared().enqueue([mine, base, lastBytes, path] {
            try {
                if (QHWhiteboardStore::save(mine, base, lastBytes, path, folderOf(path)).which
                    == QHWhiteboardStore::SaveResult::Case::damaged)
                    QHWhiteboardStore::saveBeside(mine, path, folderOf(path));
            } catch (const QHError &error) {
                qCWarning(qhWhiteboardLog).noquote() << "whiteboard.save — failed:" << error.errorDescription();
            }
        });
    }
}

// Date and size together tell whether the file changed. The nanoseconds tell apart two writes
// within one second that leave the same size. Empty when the file cannot be examined.
std::optional<QHWhiteboardSession::Stamp> QHWhiteboardSession::stampOf(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Stamp { QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) }, qint64(status.st_size) };
}

QHWhiteboardSession::Loaded QHWhiteboardSession::loadWithStamp(const QString &path)
{
    // The date first: a change landing after the read then shows as a newer date.
    const std::optional<Stamp> stamp = stampOf(path);
    return Loaded { QHWhiteboardStore::load(path), stamp };
}

void QHWhiteboardSession::setState(State state)
{
    if (m_state == state)
        return;
    // Stored before the callback, so that a listener who asks the session sees the new state.
    m_state = state;
    if (onStateChange)
        onStateChange(state);
}

void QHWhiteboardSession::open()
{
    setState(State::loading);
    loadFromDisk();
    // A sample board is only played with: nobody else writes it.
    if (!m_isSample)
        startWatching();
    refreshBoards();
    // Dropping an earlier observer first keeps a second open() from leaving two of them
    // registered.
    stopObservingBoards();
    m_boardsObserver = QHNotificationCenter::defaultCenter().addObserver(QHWhiteboardReferences::whiteboardsChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { refreshBoards(); });
}

void QHWhiteboardSession::loadFromDisk()
{
    const QString path = m_file.path();
    QHWhiteboardIO::shared().run(this, [path] { return loadWithStamp(path); }, [this](const Loaded &loaded) { applyLoad(loaded); });
}

void QHWhiteboardSession::applyLoad(const Loaded &loaded)
{
    if (m_isClosed)
        return;
    using Case = QHWhiteboardStore::LoadResult::Case;
    switch (loaded.result.which) {
    case Case::notDownloaded:
    case Case::missing:
    case Case::damaged:
        // A board that is already shown stays as it is when a later load finds no readable file.
        if (m_state == State::ready)
            return;
        if (loaded.result.which == Case::damaged)
            qCWarning(qhWhiteboardLog).noquote() << "whiteboard.damaged — left unchanged:" << m_file.id();
        setState(loaded.result.which == Case::notDownloaded ? State::waitingForDownload
                : loaded.result.which == Case::missing      ? State::missing
                                                            : State::damaged);
        return;
    case Case::loaded:
        break;
    }
    m_base = loaded.result.document;
    m_lastBytes = loaded.result.bytes;
    m_lastModified = loaded.stamp;
    qCInfo(qhWhiteboardLog).noquote() << QStringLiteral("whiteboard.open — nodes=%1 edges=%2")
                                             .arg(m_base.nodes.size())
                                             .arg(m_base.edges.size());
    // The view is restored or fitted on the first load alone; a load that arrives while the board
    // is ready must not move what the user is looking at.
    if (m_state == State::ready) {
        m_controller->replaceDocument(m_base, false);
    } else {
        setState(State::ready);
        m_controller->replaceDocument(m_base, false);
        if (!restoreViewState())
            m_controller->fit(false);
    }
    refreshNotes();
}

// Each call restarts the wait, so the save comes saveDelay after the last edit. finishSave() and
// mergeOutsideChange() also come here when something is left to write.
void QHWhiteboardSession::documentDidChange()
{
    if (m_isSample)
        return;
    m_dirty = true;
    scheduleSave(saveDelay);
}

void QHWhiteboardSession::scheduleSave(std::chrono::milliseconds delay)
{
    QPointer<QHWhiteboardSession> self(this);
    m_saveTask->schedule(delay, [self] {
        if (self)
            self->save(false);
    });
}

// Hands a snapshot to the disk work. With blocking it waits for the write and goes ahead even if
// another save is under way; otherwise it returns and leaves m_dirty set for finishSave() to pick
// up. With final, edits that cannot go into a damaged file are written beside it.
void QHWhiteboardSession::save(bool blocking, bool final)
{
    if (!m_dirty || m_isSample || m_state != State::ready)
        return;
    if (m_saveInFlight && !blocking)
        return;
    // Cleared before the write and not after it, so an edit made meanwhile sets it again and is
    // not mistaken for saved.
    m_dirty = false;
    m_saveInFlight = true;
    const QHCanvasDocument mine = m_controller->document();
    const QHCanvasDocument base = m_base;
    const std::optional<QByteArray> lastBytes = m_lastBytes;
    const QString path = m_file.path();
    // Shared, because a blocking save may give up waiting and return while the work still has to
    // release it.
    const auto written = std::make_shared<QSemaphore>(0);
    QHWhiteboardIO::shared().run(
        this,
        [mine, base, lastBytes, path, final, written] {
            SaveResult result;
            try {
                const QHWhiteboardStore::SaveResult saved = QHWhiteboardStore::save(mine, base, lastBytes, path, folderOf(path));
                using Case = QHWhiteboardStore::SaveResult::Case;
                switch (saved.which) {
                case Case::written:
                    qCInfo(qhWhiteboardLog).noquote() << QStringLiteral("whiteboard.save — bytes=%1").arg(saved.bytes.size());
                    [[fallthrough]];
                case Case::unchanged:
                    result.saved = true;
                    result.document = saved.document;
                    result.bytes = saved.bytes;
                    // Taken right after the save, so that the next poll finds the same stamp and
                    // does not take our own write for an outside change.
                    result.stamp = stampOf(path);
                    break;
                // Leaves saved false, which makes finishSave() try again after retryDelay.
                case Case::deferred:
                    break;
                case Case::damaged:
                    qCWarning(qhWhiteboardLog).noquote() << "whiteboard.damaged — left unchanged:" << QFileInfo(path).fileName();
                    if (final) {
                        // If this throws, besidePath stays empty and finishSave() counts the edits
                        // as unsaved.
                        result.besidePath = QHWhiteboardStore::saveBeside(mine, path, folderOf(path));
                        qCInfo(qhWhiteboardLog).noquote()
                            << "whiteboard.save — edits kept beside it:" << QFileInfo(result.besidePath).fileName();
                    }
                    break;
                }
            } catch (const QHError &error) {
                qCWarning(qhWhiteboardLog).noquote() << "whiteboard.save — failed:" << error.errorDescription();
            }
            // Reached after a caught error too, so a blocking caller is not kept waiting for a
            // save that has already failed.
            written->release();
            return result;
        },
        [this, mine](const SaveResult &result) { finishSave(result, mine); });
    // The wait has a limit; when it runs out, the write itself still goes on.
    if (blocking)
        written->tryAcquire(1, int(blockingWait.count()));
}

// Takes in the outcome of a save, where mine is the snapshot that was handed over. The file may
// now hold more than that: if mine has cards A and B and another program had added C, the saved
// document can be A, B and C, and the controller has to catch up.
void QHWhiteboardSession::finishSave(const SaveResult &result, const QHCanvasDocument &mine)
{
    m_saveInFlight = false;
    if (!result.saved) {
        // The edits are safe in the copy beside the file, so there is nothing to try again.
        if (!result.besidePath.isEmpty())
            return;
        m_dirty = true;
        // No retry after closing, but m_dirty stays set, so the destructor makes one more attempt.
        if (m_isClosed)
            return;
        scheduleSave(retryDelay);
        return;
    }
    if (result.document == mine) {
        m_base = result.document;
        m_lastBytes = result.bytes;
        m_lastModified = result.stamp;
    } else if (!m_isClosed && !m_controller->isInteracting() && m_controller->document() == mine) {
        qCInfo(qhWhiteboardLog).noquote() << QStringLiteral("whiteboard.merge — nodes=%1").arg(result.document.nodes.size());
        m_base = result.document;
        m_lastBytes = result.bytes;
        m_lastModified = result.stamp;
        m_controller->replaceDocument(result.document, false);
        refreshNotes();
    } else {
        // The file holds what another program wrote, merged, but the controller cannot take it
        // now: the next look at the file merges it in, from the document both started from.
        m_base = mine;
        // Without a stamp the next poll sees a difference, and without bytes mergeOutsideChange()
        // cannot stop early at its comparison.
        m_lastBytes.reset();
        m_lastModified.reset();
    }
    // An edit came in during the write, and its own timer may have fired and returned because a
    // save was in flight, so the wait starts anew.
    if (m_dirty)
        documentDidChange();
}

// Schedules a single poll. pollFile() calls this again with each answer, so the chain goes on
// until m_watching is cleared or the session closes.
void QHWhiteboardSession::startWatching()
{
    m_watching = true;
    QPointer<QHWhiteboardSession> self(this);
    m_watchTask->schedule(pollInterval, [self] {
        if (self)
            self->pollFile();
    });
}

void QHWhiteboardSession::pollFile()
{
    const QString path = m_file.path();
    QHWhiteboardIO::shared().run(
        this,
        [path] {
            return Poll { QHFileAvailability::isAtItsPlace(path), QHFileAvailability::isSafeToReadNow(path), stampOf(path) };
        },
        [this](const Poll &poll) {
            // Cancelling the timer does not call back a poll already on its way; without this
            // check its answer would start the watching again.
            if (m_isClosed || !m_watching)
                return;
            // Scheduled when the answer is in and not when the question goes out, so slow checks
            // do not pile up.
            startWatching();
            switch (m_state) {
            case State::loading:
            case State::damaged:
                return;
            case State::waitingForDownload:
            case State::missing:
                if (poll.inPlace && poll.downloaded)
                    loadFromDisk();
                return;
            case State::ready:
                // During a save the new stamp may be our own write, not yet recorded by
                // finishSave(). Skipping costs nothing, as a later poll looks again.
                if (!poll.inPlace || !poll.downloaded || poll.stamp == m_lastModified || m_saveInFlight)
                    return;
                mergeOutsideChange();
                return;
            }
        });
}

// Reads the changed file and merges three documents: the common base, the controller's and the
// file's. Say the base has card A, the controller A and B, the file A and C: a merge with A, B and
// C differs from the file, so a save is scheduled to bring B into it.
void QHWhiteboardSession::mergeOutsideChange()
{
    const QString path = m_file.path();
    QHWhiteboardIO::shared().run(this, [path] { return loadWithStamp(path); }, [this](const Loaded &loaded) {
        if (m_isClosed || loaded.result.which != QHWhiteboardStore::LoadResult::Case::loaded)
            return;
        // Recorded even when the bytes turn out the same, so a file that was merely touched is not
        // read again at each poll.
        m_lastModified = loaded.stamp;
        if (m_lastBytes && *m_lastBytes == loaded.result.bytes)
            return;
        if (m_controller->isInteracting()) {
            // Forgetting the stamp makes the next poll come back here, by which time the gesture
            // may be over.
            m_lastModified.reset();
            return;
        }
        const QHCanvasDocument merged = QHCanvasDocument::merge(m_base, m_controller->document(), loaded.result.document);
        qCInfo(qhWhiteboardLog).noquote() << QStringLiteral("whiteboard.merge — nodes=%1").arg(merged.nodes.size());
        // The base becomes what the file holds and not the merged document, so local edits still
        // count as differences in the next save or merge.
        m_base = loaded.result.document;
        m_lastBytes = loaded.result.bytes;
        const bool wasDirty = m_dirty;
        m_controller->replaceDocument(merged, false);
        refreshNotes();
        // Local edits merged in, or outside changes the file does not hold yet, are saved.
        if (wasDirty || merged != loaded.result.document)
            documentDidChange();
    });
}

// The prefix keeps a sample's entry apart from those of real boards, which are stored by path.
QString QHWhiteboardSession::viewStateKey() const
{
    return m_isSample ? QStringLiteral("sample:") + m_file.name : m_file.path();
}

void QHWhiteboardSession::storeViewState()
{
    // A view that was not moved is not stored, so such a board can be fitted to the window when it
    // is next opened.
    if (m_state != State::ready || !m_controller->viewWasMoved())
        return;
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // All boards share one object in the defaults; it is read, given this board's entry and
    // written back, so the other entries stay.
    QJsonObject states = defaults.object(viewStatesKey).value_or(QJsonValue()).toObject();
    states.insert(viewStateKey(), QJsonArray { m_controller->scale(), m_controller->offset().x(), m_controller->offset().y() });
    defaults.setObject(viewStatesKey, states);
}

// Expects scale, x and y, as in [1.5, -200, 40]. Anything else, or a scale of zero or less, gives
// false, and applyLoad() then fits the board.
bool QHWhiteboardSession::restoreViewState()
{
    const QJsonValue stored = QHUserDefaults::standard().object(viewStatesKey).value_or(QJsonValue());
    const QJsonValue value = stored.toObject().value(viewStateKey());
    if (!value.isArray())
        return false;
    const QJsonArray numbers = value.toArray();
    if (numbers.size() != 3 || !numbers[0].isDouble() || !numbers[1].isDouble() || !numbers[2].isDouble()
        || numbers[0].toDouble() <= 0)
        return false;
    m_controller->setView(numbers[0].toDouble(), QPointF(numbers[1].toDouble(), numbers[2].toDouble()), true);
    return true;
}

void QHWhiteboardSession::stopObservingBoards()
{
    if (m_boardsObserver)
        QHNotificationCenter::defaultCenter().removeObserver(m_boardsObserver);
    m_boardsObserver = {};
}

void QHWhiteboardSession::stopTimers()
{
    m_watching = false;
    m_watchTask->cancel();
    m_saveTask->cancel();
}

void QHWhiteboardSession::close()
{
    if (m_isClosed)
        return;
    // Set first, so that load, merge and note answers still on their way are dropped.
    m_isClosed = true;
    stopTimers();
    stopObservingBoards();
    if (m_taskListSource)
        m_taskListSource->stop();
    // Comes before the test of m_dirty, so that any edit it leads to is part of the last save.
    m_controller->taskActions().finishAll();
    storeViewState();
    if (m_dirty)
        save(false, true);
}

void QHWhiteboardSession::abandon()
{
    m_isClosed = true;
    // Dropping the flag also keeps the destructor from writing the edits after all.
    m_dirty = false;
    stopTimers();
    stopObservingBoards();
    if (m_taskListSource)
        m_taskListSource->stop();
}

// Like close(), but it waits for the write, as the program may end before a callback could run.
// The session is not marked closed.
void QHWhiteboardSession::flushForQuit()
{
    stopTimers();
    m_controller->taskActions().finishAll();
    storeViewState();
    if (m_dirty)
        save(true, true);
}

void QHWhiteboardSession::saveForBackground()
{
    if (m_isClosed)
        return;
    // Just the pending save is cancelled, since it happens right here; watching goes on because
    // the session stays in use.
    m_saveTask->cancel();
    m_controller->taskActions().finishAll();
    storeViewState();
    if (m_dirty)
        save(true);
}

void QHWhiteboardSession::flushOpenSessionsForQuit()
{
    for (QHWhiteboardSession *session : QList<QHWhiteboardSession *>(openSessions()))
        session->flushForQuit();
    // Catches writes that outlasted their blockingWait and those queued by sessions already
    // destroyed.
    QHWhiteboardIO::shared().waitUntilDone();
}

// Lists the folder anew. The controller is told every name, this board's included, while
// m_otherBoards leaves this board out. Listeners hear of it only if that list differs from the
// last one.
void QHWhiteboardSession::refreshBoards()
{
    const QString folder = folderOf(m_file.path());
    QHWhiteboardIO::shared().run(this, [folder] { return QHWhiteboardStore::list(folder); },
        [this](const QList<QHWhiteboardFile> &listed) {
            if (m_isClosed)
                return;
            QList<QHWhiteboardFile> others;
            QStringList names;
            for (const QHWhiteboardFile &board : listed) {
                names.append(board.id());
                if (board.id() != m_file.id())
                    others.append(board);
            }
            const bool changed = others != m_otherBoards;
            m_otherBoards = others;
            m_controller->setKnownBoards(names);
            if (changed && onBoardsChanged)
                onBoardsChanged();
        });
}

void QHWhiteboardSession::refreshNotes()
{
    refreshBoards();
    const std::shared_ptr<QHWhiteboardNoteSource> source = m_controller->noteSource;
    if (!source)
        return;
    const QList<QHWhiteboardNoteRef> cards = m_controller->noteReferences();
    // Answers may overtake each other: only the latest refresh's is taken.
    const quint64 generation = ++m_notesGeneration;
    source->resolve(cards, this, [this, generation, asked = cards.size()](const QHWhiteboardNoteSource::Answer &answer) {
        // If refresh 1 answers after refresh 2 was asked, its generation 1 no longer equals 2 and
        // the older answer is dropped.
        if (m_isClosed || generation != m_notesGeneration)
            return;
        if (asked > 0)
            qCInfo(qhWhiteboardLog).noquote()
                << QStringLiteral("whiteboard.notes — resolved=%1 of %2").arg(answer.size()).arg(asked);
        m_controller->setNoteInfo(answer);
    });
}

// Fills the list from another open session without waiting for the disk. That session's list lacks
// its own board, so it is added, and this one is taken out: for board B, taking from A with the
// list B, C gives A, C. onBoardsChanged is not called.
void QHWhiteboardSession::takeBoards(const QHWhiteboardSession &other)
{
    QList<QHWhiteboardFile> boards = other.m_otherBoards;
    boards.append(other.m_file);
    boards.removeIf([this](const QHWhiteboardFile &board) { return board.id() == m_file.id(); });
    const QCollator order = QHNameOrder::localizedStandard();
    std::stable_sort(boards.begin(), boards.end(),
        [&order](const QHWhiteboardFile &a, const QHWhiteboardFile &b) { return order.compare(a.name, b.name) < 0; });
    m_otherBoards = boards;
    QStringList names;
    for (const QHWhiteboardFile &board : boards)
        names.append(board.id());
    names.append(m_file.id());
    m_controller->setKnownBoards(names);
}

std::optional<QHWhiteboardFile> QHWhiteboardSession::board(const QString &name) const
{
    // Folder and ending are cut off, whatever the case of the ending: "Plans/Roadmap.CANVAS"
    // becomes "Roadmap".
    QString wanted = name.section(u'/', -1);
    if (wanted.toLower().endsWith(QStringLiteral(".canvas")))
        wanted.chop(7);
    if (wanted.compare(m_file.name, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    for (const QHWhiteboardFile &board : m_otherBoards) {
        if (board.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return board;
    }
    // The kept list may be older than the folder, so a name it lacks is looked up in the store.
    return QHWhiteboardStore::board(wanted, m_file.path());
}

// A link without the board ending is offered to openNote first, so a note wins over a board of the
// same name. An empty result can mean that a note was opened, that the link names this very board,
// or that no board was found.
std::optional<QHWhiteboardFile> QHWhiteboardSession::boardForLink(
    const QString &link, const std::function<bool(const QString &)> &openNote) const
{
    if (!link.toLower().endsWith(QStringLiteral(".canvas")) && openNote && openNote(link))
        return std::nullopt;
    return board(link);
}

void QHWhiteboardSession::rename(const QString &name, std::function<void(bool)> done)
{
    // A sample keeps its name.
    if (m_isSample) {
        // Queued, so that done runs after rename() has returned, as a caller would expect of an
        // answer from disk.
        QMetaObject::invokeMethod(
            this,
            [done] {
                if (done)
                    done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    // Waiting edits are handed over under the old path ahead of the rename, without waiting for
    // their timer.
    if (m_dirty) {
        m_saveTask->cancel();
        save(false);
    }
    const QString path = m_file.path();
    QHWhiteboardIO::shared().run(
        this,
        [path, name]() -> std::optional<QString> {
            try {
                return QHWhiteboardStore::rename(path, name);
            } catch (const QHError &) {
                return std::nullopt;
            }
        },
        [this, done](const std::optional<QString> &renamed) {
            if (!renamed) {
                if (done)
                    done(false);
                return;
            }
            // Updated before both callbacks, so they and later saves and polls use the new path.
            m_file = QHWhiteboardFile::at(*renamed);
            if (onFileRenamed)
                onFileRenamed(m_file);
            if (done)
                done(true);
        });
}
