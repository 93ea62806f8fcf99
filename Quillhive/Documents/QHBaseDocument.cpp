/*
 * Tracks a document's edits and writes it to disk one save at a time. Undo-manager signals move a
 * position along a list of state numbers, and comparing the current number with the saved one
 * tells whether the document is edited. A save is prepared on the calling thread, its bytes land
 * through a QHSafeWrite on a pool thread, and finishWrite() then updates the document's state and
 * starts the next waiting save. The digest of bytes meant for the document's own file reaches the
 * presenter before they land. Closing and quitting switch to inline writes and work off the queue.
 */
#include "QHBaseDocument.h"

#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRegularFile.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>

Q_LOGGING_CATEGORY(qhDocumentsLog, "com.quillhive.Documents")

const QLoggingCategory &documentsLog()
{
    return qhDocumentsLog();
}

// ---- The safe write ----

QHSafeWrite::QHSafeWrite(
    QString path, std::optional<QString> expectedDigest, std::function<void(const QString &)> announce)
    : m_path(std::move(path))
    , m_expectedDigest(std::move(expectedDigest))
    , m_announce(std::move(announce))
{
}

const std::optional<QByteArray> &QHSafeWrite::currentContents()
{
    // Two optionals are nested: the outer is empty until the first call, the inner when the file
    // could not be read. A failed read is remembered too, so one write sees one answer throughout.
    if (!m_current) {
        try {
            m_current = std::optional<QByteArray>(QHRegularFile::readAll(m_path));
        } catch (const QHSystemError &) {
            m_current = std::optional<QByteArray>();
        }
    }
    return *m_current;
}

void QHSafeWrite::check(const QString &file)
{
    if (!m_expectedDigest)
        return;
    // An unreadable file leaves this empty, which differs from any non-empty expected digest and
    // so counts as a change. The error names m_path even when another file was checked.
    QString digest;
    try {
        digest = QHFileFrontMatter::computeRawDigest(QHRegularFile::readAll(file));
    } catch (const QHSystemError &) {
    }
    if (digest != *m_expectedDigest)
        throw QHSyncError::changedOnDisk(m_path);
}

QString QHSafeWrite::replace(const QByteArray &bytes)
{
    const QString digest = QHFileFrontMatter::computeRawDigest(bytes);
    // Announced before the bytes land, so that a change notice for this write finds its digest
    // already known. If the write throws, m_writtenDigest stays unset and finishWrite() gives the
    // presenter its old digest back.
    if (m_announce)
        m_announce(digest);
    // The write records the digest as our own before its rename, and tests the file once more
    // while it holds the folder against our other writers.
    if (m_expectedDigest)
        QHFileWrite::atomicallyIfUnchanged(bytes, m_path, *m_expectedDigest);
    else
        QHFileWrite::atomically(bytes, m_path);
    m_writtenDigest = digest;
    return digest;
}

void QHSafeWrite::keep()
{
    // Checked first: when the file has changed, this throws and m_kept stays false, so the
    // document is not marked saved.
    check(m_path);
    m_kept = true;
}

void QHSafeWrite::hold()
{
    m_held = true;
}

QString QHSafeWrite::replaceUsing(
    const QByteArray &bytes, const QString &checkedFile, const std::function<void()> &write)
{
    // The caller's write() puts the bytes in place, and the check may look at a different file
    // from m_path. A failed check throws before anything is announced or written.
    check(checkedFile);
    const QString digest = QHFileFrontMatter::computeRawDigest(bytes);
    if (m_announce)
        m_announce(digest);
    write();
    m_writtenDigest = digest;
    return digest;
}

// ---- The document ----

struct QHBaseDocument::Outcome {
    bool wrote = false;
    // The file already held what the document holds: saved without a write.
    bool kept = false;
    // The document's text went where it waits for the user's choice; the file was left alone.
    bool held = false;
    std::optional<QString> digest;
    std::shared_ptr<const QHError> error;
};

// The save whose write is running, and the digest announcer it shares with the writer thread.
struct QHBaseDocument::Running {
    QString path;
    QString type;
    SaveOperation operation = SaveOperation::save;
    SaveCompletion completion;
    QHDocumentWrite write;
    // The state number and generation when the save was prepared; finishWrite() marks these as
    // saved, not whatever the user has reached meanwhile.
    quint64 state = 0;
    quint64 generation = 0;
    bool announces = false;
    // What the presenter expected before the write announced its bytes.
    std::optional<QString> presenterDigest;
    // Stays invalid for inline writes, so the waits on it pass them by.
    QFuture<Outcome> future;
    QFutureWatcher<Outcome> *watcher = nullptr;
};

// Hands the presenter the digest of bytes about to land, from the writer's thread; the document
// unhooks it when it stops presenting.
class DigestAnnouncer {
public:
    void set(QHDocumentPresenter *presenter)
    {
        // Taking the lock waits out an announcement in progress: once set(nullptr) returns, the
        // writer thread cannot reach the old presenter and it may be deleted.
        QMutexLocker locker(&m_lock);
        m_presenter = presenter;
    }
    void announce(const QString &digest)
    {
        QMutexLocker locker(&m_lock);
        if (m_presenter)
            m_presenter->updateContentDigest(digest);
    }

private:
    QMutex m_lock;
    QHDocumentPresenter *m_presenter = nullptr;
};

// Passes presenter callbacks on to the document. The weak pointer turns them into no-ops once the
// document is gone, except that a save request still has its completion run.
class QHBaseDocument::PresenterDelegate : public QHDocumentPresenterDelegate {
public:
    explicit PresenterDelegate(QHBaseDocument *document)
        : m_document(document)
    {
    }

    void documentPresenterDidDetectExternalChange(QHDocumentPresenter *, const QString &) override
    {
        if (m_document)
            m_document->presentedItemDidChange();
    }
    void documentPresenterDidMove(QHDocumentPresenter *, const QString &newPath) override
    {
        if (m_document)
            m_document->presentedItemDidMove(newPath);
    }
    void documentPresenterWillDeleteItem(QHDocumentPresenter *, const QString &) override
    {
        if (m_document)
            m_document->accommodatePresentedItemDeletion();
    }
    void documentPresenterDidGainVersion(QHDocumentPresenter *, const QString &) override
    {
        if (m_document)
            m_document->presentedItemDidGainVersion();
    }
    void documentPresenterSaveChanges(QHDocumentPresenter *, SaveCompletion completion) override
    {
        if (m_document)
            m_document->savePresentedItemChanges(std::move(completion));
        else if (completion)
            completion(std::nullopt);
    }

    std::shared_ptr<DigestAnnouncer> announcer = std::make_shared<DigestAnnouncer>();

private:
    QPointer<QHBaseDocument> m_document;
};

QHBaseDocument::QHBaseDocument(QObject *parent)
    : QObject(parent)
    , m_undoManager(new QHUndoManager(this))
    , m_states { 0 }
{
    m_autosaveTimer.setSingleShot(true);
    m_autosaveTimer.setInterval(autosaveDelayMilliseconds);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &QHBaseDocument::autosaveNow);
    connect(m_undoManager, &QHUndoManager::didCloseUndoGroup, this, [this] { updateChangeCount(ChangeType::done); });
    connect(m_undoManager, &QHUndoManager::didUndoChange, this, [this] { updateChangeCount(ChangeType::undone); });
    connect(m_undoManager, &QHUndoManager::didRedoChange, this, [this] { updateChangeCount(ChangeType::redone); });
}

QHBaseDocument::~QHBaseDocument()
{
    // The job clears m_savingInProgress through a bare pointer into this object, so it must end
    // before the object does.
    if (m_running && m_running->future.isValid())
        m_running->future.waitForFinished();
    if (m_presenterDelegate)
        m_presenterDelegate->announcer->set(nullptr);
}

// ---- File ----

void QHBaseDocument::setFileURL(const std::optional<QString> &path)
{
    m_fileURL = path;
    fileURLDidChange();
}

void QHBaseDocument::setLastKnownContentDigest(const std::optional<QString> &digest)
{
    m_lastKnownContentDigest = digest;
    // Keeps the presenter's expectation in step. An empty value clears the document's side alone,
    // after which saves in place are not checked against the disk.
    if (m_presenter && digest)
        m_presenter->updateContentDigest(*digest);
}

// ---- Reading ----

void QHBaseDocument::initWithContentsOfURL(const QString &path, const QString &type)
{
    setFileURL(path);
    setFileType(type);
    readFromURL(path, type);
    m_fileModificationDate = qhContentModificationDate(path);
}

void QHBaseDocument::revertToContentsOfURL(const QString &path, const QString &type)
{
    // Taken before the states are replaced, so that setEditedFrom() can tell whether the answer
    // flipped. If reading throws, the undo history and states below are untouched.
    const bool wasEdited = isDocumentEdited();
    readFromURL(path, type);
    m_fileModificationDate = qhContentModificationDate(path);
    if (m_presenter && m_fileModificationDate)
        m_presenter->updateModificationDate(*m_fileModificationDate);
    m_undoManager->removeAllActions();
    m_states = { m_nextState++ };
    m_position = 0;
    m_savedState = m_states.front();
    m_autosavedGeneration = m_generation;
    m_autosaveTimer.stop();
    setEditedFrom(wasEdited);
}

// ---- Changes ----

bool QHBaseDocument::isDocumentEdited() const
{
    return m_states[m_position] != m_savedState;
}

// m_states is the line of reachable states and m_position the current one. From { 0 } with 1 next,
// an edit gives { 0, 1 } at position 1; saving there, undoing and editing again gives { 0, 2 }, so
// saved state 1 cannot be reached and the document stays edited until the next save. m_generation
// rises on undo and redo too, so both are newer than the last autosave.
void QHBaseDocument::updateChangeCount(ChangeType change)
{
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeType::done:
        // A change after undoing past a state leaves that state (and a save of it) out of reach.
        m_states.resize(m_position + 1);
        m_states.push_back(m_nextState++);
        ++m_position;
        ++m_generation;
        break;
    case ChangeType::undone:
        // An undo past the known start gets a new state in front: { 5 } with 6 next becomes { 6, 5
        // }, still at position 0, and a redo returns to 5.
        if (m_position == 0)
            m_states.insert(m_states.begin(), m_nextState++);
        else
            --m_position;
        ++m_generation;
        break;
    case ChangeType::redone:
        if (m_position + 1 == m_states.size())
            m_states.push_back(m_nextState++);
        ++m_position;
        ++m_generation;
        break;
    case ChangeType::cleared:
        m_savedState = m_states[m_position];
        m_autosavedGeneration = m_generation;
        m_autosaveTimer.stop();
        break;
    }
    setEditedFrom(wasEdited);
    if (change != ChangeType::cleared)
        scheduleAutosave();
}

void QHBaseDocument::setEditedFrom(bool wasEdited)
{
    const bool edited = isDocumentEdited();
    if (edited != wasEdited)
        emit documentEditedChanged(edited);
}

void QHBaseDocument::scheduleAutosave()
{
    // Starting a running timer begins its delay again, so the autosave waits for a pause in the
    // changes.
    if (!m_closed && autosavesInPlace())
        m_autosaveTimer.start();
}

// ---- Saving ----

bool QHBaseDocument::isAutosave(SaveOperation operation)
{
    return operation == SaveOperation::autosaveInPlace || operation == SaveOperation::autosaveElsewhere
        || operation == SaveOperation::autosaveAs;
}

std::function<QDateTime()> &QHBaseDocument::versionClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    return clock;
}

void QHBaseDocument::saveToURL(
    const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion)
{
    startWrite(path, type, operation, std::move(completion));
}

QHDocumentWrite QHBaseDocument::writeSafelyToURL(const QString &path, const QString &type, SaveOperation operation)
{
    return writeToURL(path, type, operation, m_fileURL);
}

QHDocumentWrite QHBaseDocument::writeToURL(
    const QString &path, const QString &type, SaveOperation, const std::optional<QString> &)
{
    return writeToURL(path, type);
}

void QHBaseDocument::startWrite(
    const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion)
{
    // Saves run one at a time. A waiting one keeps its path, type and operation but not its
    // content: that is gathered when its turn comes, so it includes later edits.
    if (m_running) {
        m_waitingSaves.push_back([this, path, type, operation, completion = std::move(completion)]() mutable {
            startWrite(path, type, operation, std::move(completion));
        });
        return;
    }
    auto running = std::make_unique<Running>();
    running->path = path;
    running->type = type;
    running->operation = operation;
    running->completion = std::move(completion);
    running->state = m_states[m_position];
    running->generation = m_generation;

    // Set just while the write is being prepared, so that code called from there can tell which
    // save it serves; both ways out reset it.
    m_runningOperation = operation;
    try {
        running->write = writeSafelyToURL(path, type, operation);
    } catch (...) {
        // Nothing was started, so finishWrite() will not run: the completion and the next waiting
        // save are seen to here.
        m_runningOperation.reset();
        const std::shared_ptr<const QHError> error = QHDocumentError::capture(std::current_exception());
        if (running->completion)
            running->completion(error);
        runNextSave();
        return;
    }
    m_runningOperation.reset();

    const bool ownFile = m_fileURL && QHPath::standardized(*m_fileURL) == QHPath::standardized(path);
    // Saving as or to another place goes without an expected digest, which makes QHSafeWrite
    // replace the target unchecked.
    const bool inPlace = operation == SaveOperation::save || operation == SaveOperation::autosaveInPlace;
    // Only the document's own file is checked against what the document last read or wrote.
    const std::optional<QString> expected = inPlace && ownFile ? m_lastKnownContentDigest : std::nullopt;
    running->announces = ownFile;
    if (m_presenter)
        running->presenterDigest = m_presenter->lastKnownContentDigest();
    std::shared_ptr<DigestAnnouncer> announcer
        = ownFile && m_presenterDelegate ? m_presenterDelegate->announcer : std::shared_ptr<DigestAnnouncer>();

    // A save in place of the document's own file joins the file's version history.
    const std::optional<QDateTime> versionTime
        = inPlace && ownFile ? std::optional<QDateTime>(versionClock()()) : std::nullopt;
    // Raised before the job exists and lowered by it, so it falls when the write ends, possibly
    // before finishWrite() runs.
    m_savingInProgress = true;
    // Captures copies rather than the document, as it may run on a pool thread while the user goes
    // on editing; the flag pointer is the exception the destructor waits for.
    auto job = [perform = running->write.perform, path, expected, announcer, versionTime, flag = &m_savingInProgress] {
        Outcome outcome;
        const auto refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &) {
            QHSafeWrite write(path, expected, [announcer](const QString &digest) {
                if (announcer)
                    announcer->announce(digest);
            });
            // An exception is turned into a value here, so it reaches the completion instead of
            // leaving the pool thread's function.
            try {
                outcome.wrote = perform ? perform(write) : false;
                outcome.kept = !outcome.wrote && write.kept();
                outcome.held = !outcome.wrote && write.held();
                outcome.digest = write.writtenDigest();
            } catch (...) {
                outcome.error = QHDocumentError::capture(std::current_exception());
            }
        });
        if (refused)
            outcome.error = std::make_shared<QHSyncError>(QHSyncError::fileCoordinationFailed(*refused));
        if (outcome.wrote && !outcome.error && versionTime)
            QHFileVersions::recordSave(path, *versionTime);
        flag->store(false);
        return outcome;
    };

    Running *current = running.get();
    m_running = std::move(running);
    if (m_writesInline) {
        finishWrite(*current, job());
        return;
    }
    current->watcher = new QFutureWatcher<Outcome>(this);
    // waitForRunningSave() may have finished this save already, so the pointer is compared before
    // it is used.
    connect(current->watcher, &QFutureWatcher<Outcome>::finished, this, [this, current] {
        if (m_running.get() == current)
            finishWrite(*current, current->future.result());
    });
    // QPromise can be moved but not copied; sharing it keeps the task copyable, as a std::function
    // must be.
    auto promise = std::make_shared<QPromise<Outcome>>();
    current->future = promise->future();
    promise->start();
    // The signal is connected before the future is set, so a write that ends at once is still
    // noticed.
    current->watcher->setFuture(current->future);
    QThreadPool::globalInstance()->start([promise, job] {
        promise->addResult(job());
        promise->finish();
    });
}

void QHBaseDocument::finishWrite(Running &finished, const Outcome &outcome)
{
    Q_ASSERT(m_running.get() == &finished);
    // Moving the save out frees m_running first: a save asked for by didWrite or the completion
    // starts directly, and runNextSave() below leaves the queue alone while it runs.
    const std::unique_ptr<Running> running = std::move(m_running);
    if (running->watcher) {
        // This may be running inside the watcher's own signal, so it is deleted later, and
        // disconnected so a pending finished signal does nothing.
        disconnect(running->watcher, nullptr, this, nullptr);
        running->watcher->deleteLater();
    }
    const SaveOperation operation = running->operation;

    if (outcome.error) {
        // What the presenter was told to expect never landed.
        if (running->announces && m_presenter && running->presenterDigest)
            m_presenter->updateContentDigest(*running->presenterDigest);
    } else if (outcome.wrote) {
        const QString digest = outcome.digest.value_or(QString());
        if (running->write.didWrite)
            running->write.didWrite(digest);
        // A copy written elsewhere leaves the document's path, digest and saved state alone.
        const bool becomesTheFile = operation != SaveOperation::saveTo && operation != SaveOperation::autosaveElsewhere;
        if (becomesTheFile) {
            if (operation == SaveOperation::saveAs || operation == SaveOperation::autosaveAs) {
                // The presenter was made for the old path, so it is made anew; the digest of the
                // new bytes is set after that, replacing the old one startPresenting() hands over.
                const bool wasPresenting = m_presenter != nullptr;
                setFileURL(running->path);
                setFileType(running->type);
                if (wasPresenting)
                    startPresenting(m_sharedWatcher);
            }
            if (outcome.digest)
                setLastKnownContentDigest(*outcome.digest);
            m_fileModificationDate = qhContentModificationDate(running->path);
            if (m_presenter && m_fileModificationDate)
                m_presenter->updateModificationDate(*m_fileModificationDate);
        }
        // If state 4 was written and the user typed on to 5 meanwhile, 4 becomes the saved one and
        // the document stays edited. Taking the maximum keeps the autosaved generation from going
        // back when a revert or a cleared count has moved it further during the write.
        const bool wasEdited = isDocumentEdited();
        if (becomesTheFile)
            m_savedState = running->state;
        if (operation != SaveOperation::saveTo)
            m_autosavedGeneration = std::max(m_autosavedGeneration, running->generation);
        setEditedFrom(wasEdited);
        // After a successful write the same error may be shown again if it returns.
        m_lastShownAutosaveError.clear();
        emit documentSaved(operation);
    } else if (outcome.kept && operation != SaveOperation::saveTo && operation != SaveOperation::autosaveElsewhere) {
        // Nothing was written and nothing is told, but the document is what its file holds.
        const bool wasEdited = isDocumentEdited();
        m_savedState = running->state;
        m_autosavedGeneration = std::max(m_autosavedGeneration, running->generation);
        setEditedFrom(wasEdited);
    } else if (outcome.held && operation != SaveOperation::saveTo && operation != SaveOperation::autosaveElsewhere) {
        // Kept safe, though not in the file: no autosave is due, and the document stays edited.
        m_autosavedGeneration = std::max(m_autosavedGeneration, running->generation);
    }
    if (running->completion)
        running->completion(outcome.error);
    emit saveFinished();
    runNextSave();
}

void QHBaseDocument::runNextSave()
{
    if (m_running || m_waitingSaves.empty())
        return;
    std::function<void()> next = std::move(m_waitingSaves.front());
    m_waitingSaves.pop_front();
    next();
}

void QHBaseDocument::waitForRunningSave()
{
    // Blocks this thread and finishes the save itself, ahead of the watcher's signal.
    // finishWrite() may start the next save, hence the loop.
    while (m_running && m_running->future.isValid()) {
        m_running->future.waitForFinished();
        finishWrite(*m_running, m_running->future.result());
    }
}

void QHBaseDocument::saveDocument(SaveCompletion completion)
{
    // An untitled document goes to its autosave place as a save-as, which makes that place its
    // file; with no such place the answer is an error.
    if (m_fileURL) {
        saveToURL(*m_fileURL, m_fileType, SaveOperation::save, std::move(completion));
    } else if (const std::optional<QString> place = untitledAutosaveURL()) {
        saveToURL(*place, m_fileType, SaveOperation::saveAs, std::move(completion));
    } else if (completion) {
        completion(std::make_shared<QHDocumentError>(QHDocumentError::documentDomain, 0,
            QStringLiteral("The document has no file to be saved to."),
            QStringLiteral("Use Save As to choose where to keep it.")));
    }
}

void QHBaseDocument::saveDocumentAs(const QString &path, SaveCompletion completion)
{
    saveToURL(path, m_fileType, SaveOperation::saveAs, std::move(completion));
}

void QHBaseDocument::saveDocumentTo(const QString &path, SaveCompletion completion)
{
    saveToURL(path, m_fileType, SaveOperation::saveTo, std::move(completion));
}

void QHBaseDocument::autosave(SaveCompletion completion)
{
    if (hasUnautosavedChanges()) {
        if (m_fileURL) {
            saveToURL(*m_fileURL, m_fileType, SaveOperation::autosaveInPlace, std::move(completion));
            return;
        }
        if (const std::optional<QString> place = untitledAutosaveURL()) {
            saveToURL(*place, m_fileType, SaveOperation::autosaveAs, std::move(completion));
            return;
        }
    }
    // Nothing to write: answer once the saves already asked for are done.
    if (m_running)
        m_waitingSaves.push_back([completion = std::move(completion)] {
            if (completion)
                completion(nullptr);
        });
    else if (completion)
        completion(nullptr);
}

void QHBaseDocument::autosaveNow()
{
    m_autosaveTimer.stop();
    if (!hasUnautosavedChanges())
        return;
    // The weak pointer is needed as the answer can come after the document is gone. Failures are
    // logged each time, but an alert with the same text is not repeated until a write has
    // succeeded.
    autosave([self = QPointer<QHBaseDocument>(this)](const std::shared_ptr<const QHError> &error) {
        if (!self || !error)
            return;
        qCWarning(qhDocumentsLog, "Autosave of %s failed: %s", qPrintable(self->m_fileURL.value_or(QString())),
            qPrintable(error->errorDescription()));
        if (error->errorDescription() == self->m_lastShownAutosaveError)
            return;
        self->m_lastShownAutosaveError = error->errorDescription();
        self->presentError(error);
    });
}

bool QHBaseDocument::saveBeforeQuit()
{
    m_autosaveTimer.stop();
    // From here each write ends before the call that starts it returns, which lets the lambda
    // below use the local variable.
    m_writesInline = true;
    waitForRunningSave();
    // A waiting entry that merely answers a completion starts no write and so does not move the
    // queue on; the loop does.
    while (!m_waitingSaves.empty())
        runNextSave();
    bool saved = true;
    autosave([this, &saved](const std::shared_ptr<const QHError> &error) {
        if (!error)
            return;
        saved = false;
        qCWarning(qhDocumentsLog, "Saving %s at quit failed: %s", qPrintable(m_fileURL.value_or(QString())),
            qPrintable(error->errorDescription()));
    });
    m_writesInline = false;
    // autosave() reports no error when there are changes but nowhere to put them, so remaining
    // changes are tested too.
    return saved && !hasUnautosavedChanges();
}

// ---- Closing ----

void QHBaseDocument::canClose(std::function<void(bool)> answer)
{
    // The answer is yes only if the document still exists and the autosave gave no error; a
    // failure is shown first.
    autosave([self = QPointer<QHBaseDocument>(this), answer = std::move(answer)](
                 const std::shared_ptr<const QHError> &error) {
        if (self && error)
            self->presentError(error);
        if (answer)
            answer(self && !error);
    });
}

void QHBaseDocument::close()
{
    if (m_closed)
        return;
    // Set first, so a nested close() returns at once and scheduleAutosave() starts no timer during
    // the steps below.
    m_closed = true;
    m_autosaveTimer.stop();
    // Saves already asked for still land: the text they carry is the user's.
    m_writesInline = true;
    waitForRunningSave();
    while (!m_waitingSaves.empty())
        runNextSave();
    m_writesInline = false;
    stopPresenting();
    // A copy is walked, with the member already emptied, so callbacks from closing windows cannot
    // disturb the loop; a controller deleted on the way reads as null.
    const QList<QPointer<QHWindowController>> controllers = m_windowControllers;
    m_windowControllers.clear();
    for (const QPointer<QHWindowController> &controller : controllers) {
        if (!controller)
            continue;
        controller->setDocument(nullptr);
        controller->closeWindow();
    }
    emit documentClosed(this);
}

QString QHBaseDocument::displayName() const
{
    // Drops the last suffix alone: "Plan.v2.md" gives "Plan.v2".
    return m_fileURL ? QFileInfo(*m_fileURL).completeBaseName() : QStringLiteral("Untitled");
}

// ---- Windows ----

QList<QHWindowController *> QHBaseDocument::windowControllers() const
{
    QList<QHWindowController *> controllers;
    for (const QPointer<QHWindowController> &controller : m_windowControllers)
        if (controller)
            controllers.append(controller);
    return controllers;
}

void QHBaseDocument::addWindowController(QHWindowController *controller)
{
    if (!controller || windowControllers().contains(controller))
        return;
    // The previous document lets go first, which clears the controller's document and parent; both
    // are then set to this one, whose destruction also deletes the controller.
    if (QHBaseDocument *previous = controller->document(); previous && previous != this)
        previous->removeWindowController(controller);
    controller->setParent(this);
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

void QHBaseDocument::removeWindowController(QHWindowController *controller)
{
    m_windowControllers.removeIf(
        [controller](const QPointer<QHWindowController> &held) { return !held || held == controller; });
    // A controller that has passed to another document keeps that document and its parent.
    if (controller && controller->document() == this) {
        controller->setDocument(nullptr);
        controller->setParent(nullptr);
    }
}

void QHBaseDocument::makeWindowControllers() { }

void QHBaseDocument::showWindows()
{
    for (QHWindowController *controller : windowControllers())
        controller->showWindow();
}

void QHBaseDocument::windowControllerShouldClose(QHWindowController *controller)
{
    // With other windows open this one goes without a save. The last one closes the whole
    // document, once canClose() agrees, and close() then closes the window.
    if (windowControllers().size() > 1) {
        removeWindowController(controller);
        controller->closeWindow();
        return;
    }
    canClose([self = QPointer<QHBaseDocument>(this)](bool shouldClose) {
        if (self && shouldClose)
            self->close();
    });
}

// ---- Presenting ----

void QHBaseDocument::startPresenting(QHFileWatcher *sharedWatcher)
{
    stopPresenting();
    if (!m_fileURL)
        return;
    m_presenter = new QHDocumentPresenter(*m_fileURL, m_fileModificationDate, this);
    m_presenterDelegate = std::make_shared<PresenterDelegate>(this);
    m_presenter->setDelegate(m_presenterDelegate);
    // The presenter is given the digest before it starts, so it has one to compare with from its
    // first notice.
    if (m_lastKnownContentDigest)
        m_presenter->updateContentDigest(*m_lastKnownContentDigest);
    m_presenterDelegate->announcer->set(m_presenter);
    m_sharedWatcher = sharedWatcher;
    m_presenter->startPresenting(sharedWatcher);
}

void QHBaseDocument::stopPresenting()
{
    // Unhooked before the deletion, so a save running on the writer thread cannot announce to a
    // deleted presenter.
    if (m_presenterDelegate)
        m_presenterDelegate->announcer->set(nullptr);
    if (!m_presenter)
        return;
    m_presenter->stopPresenting();
    delete m_presenter;
    m_presenter = nullptr;
}

void QHBaseDocument::presentedItemDidMove(const QString &newPath)
{
    setFileURL(newPath);
}

void QHBaseDocument::savePresentedItemChanges(std::function<void(const std::optional<QString> &)> completion)
{
    autosave([completion = std::move(completion)](const std::shared_ptr<const QHError> &error) {
        if (completion)
            completion(error ? std::optional<QString>(error->errorDescription()) : std::nullopt);
    });
}

// ---- Errors ----

std::shared_ptr<const QHError> QHBaseDocument::willPresentError(const std::shared_ptr<const QHError> &error)
{
    // What this returns is what presentError() shows; a null result shows nothing.
    return error;
}

void QHBaseDocument::presentError(const std::shared_ptr<const QHError> &error)
{
    const std::shared_ptr<const QHError> shown = error ? willPresentError(error) : nullptr;
    if (!shown)
        return;
    QHAlert alert;
    alert.messageText = shown->errorDescription();
    alert.informativeText = shown->recoverySuggestion();
    alert.style = QHAlert::Style::warning;
    alert.runModal();
}
