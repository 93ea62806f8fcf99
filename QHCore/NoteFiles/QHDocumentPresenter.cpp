/*
 * Follows the file of an open document and tells a delegate when it is changed, moved or deleted,
 * or gains a conflict copy. Watcher events arrive in onEvents; a change waits on a timer and is
 * then checked on a pooled thread, where a digest of the bytes decides whether it is reported.
 * Delegate calls are queued to the main thread. Path, date and digest live in a State shared with
 * those threads under a mutex. The registry of presenters also lets another process ask, over a
 * local channel, for a document to be saved first.
 */
#include "QHDocumentPresenter.h"

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHRegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QThreadPool>

namespace {
constexpr int kCoalesceMs = 500;

QString normalized(const QString &path)
{
    // Makes the path absolute and removes "." and ".." parts, so that paths can be compared as
    // strings and used as registry keys. Links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A sync tool's conflict copy of the file, made beside it.
bool isConflictCopyOf(const QString &candidate, const QString &file)
{
    const QFileInfo copy(candidate);
    const QFileInfo original(file);
    return copy.absolutePath() == original.absolutePath() && QHFileVersions::isConflictCopyName(copy.fileName())
        && QHFileVersions::conflictCopyOriginalName(copy.fileName()) == original.fileName();
}

// Presenting presenters by file; touched on the main thread only.
QHash<QString, QPointer<QHDocumentPresenter>> &registry()
{
    // A QPointer turns null when its presenter is destroyed, so a lookup gives none then. A file
    // has one entry: a later presenter of the same path replaces the earlier one.
    static QHash<QString, QPointer<QHDocumentPresenter>> presenters;
    return presenters;
}

// Queued even when the caller is on the main thread, so the function runs after the caller has
// moved on. That is why the functions passed here test their presenter again before using it.
template <typename Function> void onMainThread(Function function)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}
} // namespace

// What the checks on pooled threads share with the presenter.
struct QHDocumentPresenter::State {
    mutable QMutex mutex;
    std::optional<QString> path;
    std::optional<QDateTime> modificationDate;
    // None until updateContentDigest or a check sets it; a check that finds none reports the file
    // as changed.
    std::optional<QString> digest;
};

QHDocumentPresenter::QHDocumentPresenter(
    const QString &filePath, const std::optional<QDateTime> &modificationDate, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->path = normalized(filePath);
    m_state->modificationDate = modificationDate;
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        // The weak pointer does not keep the State alive: a check that starts after the presenter
        // is gone does nothing, while one already running holds the State until it ends.
        QThreadPool::globalInstance()->start(
            [weak = std::weak_ptr<State>(m_state), presenter = QPointer<QHDocumentPresenter>(this)] {
                if (auto state = weak.lock())
                    check(state, presenter, {});
            });
    });
}

QHDocumentPresenter::~QHDocumentPresenter()
{
    // The owner stops presenting first; this only keeps the registry free of a dangling entry.
    if (m_presenting)
        stopPresenting();
}

// To be called on the main thread, as it changes the registry. A shared watcher must already cover
// the file's folder; only an own watcher is given a root here. A call while presenting changes
// nothing.
void QHDocumentPresenter::startPresenting(QHFileWatcher *sharedWatcher)
{
    if (m_presenting)
        return;
    const auto path = presentedItemPath();
    if (sharedWatcher) {
        m_watcher = sharedWatcher;
    } else {
        // No filter of this process's writes: the document's own saves are known by the digest
        // it announces, while what another part of the application writes to the file (a front
        // matter given to a plain note, a repair) must reach the document like any other change.
        m_ownWatcher = new QHFileWatcher(this);
        // The folder is watched and not just the file, as conflict copies appear beside it.
        if (path)
            m_ownWatcher->addRoot(QFileInfo(*path).absolutePath(), false);
        m_watcher = m_ownWatcher;
    }
    connect(m_watcher, &QHFileWatcher::eventsReady, this, &QHDocumentPresenter::onEvents);
    connect(m_watcher, &QHFileWatcher::overflowed, this, &QHDocumentPresenter::presentedItemDidChange);
    if (path)
        registry().insert(*path, this);
    m_presenting = true;
}

void QHDocumentPresenter::stopPresenting()
{
    m_coalesce.stop();
    // A shared watcher lives on after this, so its signals have to be cut off here.
    if (m_watcher)
        disconnect(m_watcher, nullptr, this, nullptr);
    delete m_ownWatcher;
    m_ownWatcher = nullptr;
    m_watcher = nullptr;
    // Searched by presenter and not by path, since the path may have been set anew after the entry
    // was made. Entries whose presenter is gone are dropped as well.
    registry().removeIf([this](const auto &entry) { return entry.value() == this || !entry.value(); });
    m_presenting = false;
}

std::optional<QString> QHDocumentPresenter::presentedItemPath() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->path;
}

// Affects later checks and the matching of events only; presentedItemDidMove also takes the
// registry entry and the watched folder along. With none, events are ignored.
void QHDocumentPresenter::setPresentedItemPath(const std::optional<QString> &path)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->path = path ? std::optional<QString>(normalized(*path)) : std::nullopt;
}

// Kept for lastKnownModification; whether a file counts as changed depends on the digest alone.
void QHDocumentPresenter::updateModificationDate(const QDateTime &date)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->modificationDate = date;
}

std::optional<QDateTime> QHDocumentPresenter::lastKnownModification() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->modificationDate;
}

// To be called with the digest of the document's own save before a check reads the file; the check
// then finds the same digest and reports nothing.
void QHDocumentPresenter::updateContentDigest(const QString &digest)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->digest = digest;
}

std::optional<QString> QHDocumentPresenter::lastKnownContentDigest() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->digest;
}

// Checks without the timer's wait. The completion is called on the main thread and told whether
// the content differed; it is not called when the presenter is gone by then.
void QHDocumentPresenter::recheckNow(std::function<void(bool)> completion)
{
    QThreadPool::globalInstance()->start(
        [weak = std::weak_ptr<State>(m_state), presenter = QPointer<QHDocumentPresenter>(this),
            completion = std::move(completion)] {
            if (auto state = weak.lock())
                check(state, presenter, completion);
        });
}

// Runs on a pooled thread, so it works on the State and uses the presenter only inside functions
// queued to the main thread.
void QHDocumentPresenter::check(
    const std::shared_ptr<State> &state, QPointer<QHDocumentPresenter> presenter, std::function<void(bool)> completion)
{
    const auto finish = [&](bool changed) {
        if (completion)
            onMainThread([presenter, completion, changed] {
                if (presenter)
                    completion(changed);
            });
    };
    std::optional<QString> path;
    {
        // Copied out, so that the lock is not held while the file is read.
        QMutexLocker lock(&state->mutex);
        path = state->path;
    }
    if (!path) {
        finish(false);
        return;
    }
    bool changed = false;
    QHFileCoordinator::coordinateReading(*path, [&](const QString &readPath) {
        QByteArray bytes;
        try {
            bytes = QHRegularFile::readAll(readPath);
        } catch (const QHSystemError &) {
            // A file that cannot be read counts as unchanged and leaves the known date and digest
            // alone; a deletion is reported through the watcher's events.
            return;
        }
        const QString digest = QHFileFrontMatter::computeRawDigest(bytes);
        const auto modified = qhContentModificationDate(readPath);
        QMutexLocker lock(&state->mutex);
        // Taken over even when the digest is the same, so a new date on unchanged content is
        // remembered but not reported.
        state->modificationDate = modified;
        if (state->digest == digest)
            return;
        // Set under the same lock as the comparison, so of two checks that read the same new
        // content only one reports it.
        state->digest = digest;
        changed = true;
    });
    if (changed)
        onMainThread([presenter, path = *path] {
            if (!presenter)
                return;
            if (auto delegate = presenter->delegate())
                delegate->documentPresenterDidDetectExternalChange(presenter, path);
        });
    // Queued after the delegate's notice, so the document has been told of the change when the
    // completion runs.
    finish(changed);
}

void QHDocumentPresenter::presentedItemDidChange()
{
    // Starting a running timer begins its wait anew, so a burst of events leads to one check, 500
    // ms after the last of them.
    m_coalesce.start();
}

void QHDocumentPresenter::presentedItemDidMove(const QString &newPath)
{
    const QString moved = normalized(newPath);
    // Read before the new path is set, as the old one is the key of the registry entry to remove
    // and tells which folder was watched.
    const auto old = presentedItemPath();
    setPresentedItemPath(moved);
    if (m_presenting) {
        if (old)
            registry().remove(*old);
        registry().insert(moved, this);
        // A rename within the folder needs no new root. The roots of a shared watcher are left to
        // its owner.
        if (m_ownWatcher && old && QFileInfo(*old).absolutePath() != QFileInfo(moved).absolutePath()) {
            m_ownWatcher->removeRoot(QFileInfo(*old).absolutePath());
            m_ownWatcher->addRoot(QFileInfo(moved).absolutePath(), false);
        }
    }
    onMainThread([presenter = QPointer<QHDocumentPresenter>(this), moved] {
        if (!presenter)
            return;
        if (auto delegate = presenter->delegate())
            delegate->documentPresenterDidMove(presenter, moved);
    });
}

// The handler is called either way: at once when there is no path, otherwise on the main thread
// after the delegate was told, even if the presenter is gone by then.
void QHDocumentPresenter::accommodatePresentedItemDeletion(const Completion &completionHandler)
{
    const auto path = presentedItemPath();
    if (!path) {
        if (completionHandler)
            completionHandler();
        return;
    }
    onMainThread([presenter = QPointer<QHDocumentPresenter>(this), path = *path, completionHandler] {
        if (presenter)
            if (auto delegate = presenter->delegate())
                delegate->documentPresenterWillDeleteItem(presenter, path);
        if (completionHandler)
            completionHandler();
    });
}

void QHDocumentPresenter::presentedItemDidGainVersion()
{
    const auto path = presentedItemPath();
    if (!path)
        return;
    onMainThread([presenter = QPointer<QHDocumentPresenter>(this), path = *path] {
        if (!presenter)
            return;
        if (auto delegate = presenter->delegate())
            delegate->documentPresenterDidGainVersion(presenter, path);
    });
}

void QHDocumentPresenter::savePresentedItemChanges(const QHDocumentPresenterDelegate::SaveCompletion &completionHandler)
{
    onMainThread([presenter = QPointer<QHDocumentPresenter>(this), completionHandler] {
        // Without a presenter or delegate there is nothing to save, which is answered as success;
        // otherwise the delegate has to call the handler.
        const auto delegate = presenter ? presenter->delegate() : nullptr;
        if (delegate)
            delegate->documentPresenterSaveChanges(presenter, completionHandler);
        else if (completionHandler)
            completionHandler(std::nullopt);
    });
}

void QHDocumentPresenter::onEvents(const QList<QHFileWatcher::Event> &events)
{
    for (const QHFileWatcher::Event &event : events) {
        // Read again for each event, as a move handled earlier in the batch changes the path that
        // later ones must match: after "a.md" moves to "b.md", a change of "b.md" still counts.
        const auto path = presentedItemPath();
        if (!path)
            return;
        using Kind = QHFileWatcher::Event::Kind;
        // A move away is known by its old path. A move of another file onto this path, as in a
        // save that renames a temporary file, falls through to the change case.
        if (event.kind == Kind::moved && event.oldPath == *path)
            presentedItemDidMove(event.path);
        else if (event.kind == Kind::removed && event.path == *path)
            accommodatePresentedItemDeletion({});
        else if (event.path == *path && event.kind != Kind::removed)
            presentedItemDidChange();
        else if (event.kind != Kind::removed && isConflictCopyOf(event.path, *path))
            presentedItemDidGainVersion();
    }
}

QHDocumentPresenter *QHDocumentPresenter::presenterFor(const QString &path)
{
    return registry().value(normalized(path)).data();
}

void QHDocumentPresenter::serveSaveRequests(QHLocalChannel &channel, const QString &socketPath)
{
    channel.listen(socketPath, [](const QJsonObject &request, QHLocalChannel::Respond respond) {
        const QString path = request.value(QStringLiteral("path")).toString();
        // Anything but a save with a path is answered with an error at once, so the asking side
        // does not wait for its time to run out.
        if (request.value(QStringLiteral("action")).toString() != u"save" || path.isEmpty()) {
            respond({ { QStringLiteral("saved"), false },
                { QStringLiteral("error"), QStringLiteral("Unknown request.") } });
            return;
        }
        answerSaveRequest(path, respond);
    });
}

void QHDocumentPresenter::answerSaveRequest(const QString &path, const QHLocalChannel::Respond &respond)
{
    QHDocumentPresenter *presenter = presenterFor(path);
    // No document is presented for this file, so no unsaved text stands in the way and the asker
    // may go on.
    if (!presenter) {
        respond({ { QStringLiteral("saved"), true } });
        return;
    }
    // The answer goes out only when the save has ended, so the handler keeps its own copy of
    // respond.
    presenter->savePresentedItemChanges([respond](const std::optional<QString> &error) {
        if (error)
            respond({ { QStringLiteral("saved"), false }, { QStringLiteral("error"), *error } });
        else
            respond({ { QStringLiteral("saved"), true } });
    });
}

bool QHDocumentPresenter::askToSaveFirst(const QString &socketPath, const QString &path, int timeoutMs)
{
    const auto reply = QHLocalChannel::request(socketPath,
        { { QStringLiteral("action"), QStringLiteral("save") }, { QStringLiteral("path"), normalized(path) } },
        timeoutMs);
    // True tells the caller to go ahead. Without a reply that holds only if nobody serves the
    // socket; a served but silent one may still have unsaved text, so the result is false.
    if (!reply)
        return !QHLocalChannel::isServed(socketPath);
    // A reply that lacks "saved" reads as false.
    return reply->value(QStringLiteral("saved")).toBool();
}
