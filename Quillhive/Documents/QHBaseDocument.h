#pragma once
// The document layer under the note document: one open file with its type, a change count that
// follows the document's undo manager, the save operations and their chain of steps, autosaving in
// place (two seconds after the last change, at once when asked), the file's presenter, reverting,
// closing, and the window controllers that show it.
//
// A save runs in three steps. On the main thread the chain (writeSafelyToURL, writeToURL with the
// operation, writeToURL) turns the document's fields into a QHDocumentWrite, a snapshot that no
// later edit changes. Off the main thread the write makes and writes the bytes under the file's
// coordination, replacing the file atomically; a save in place first checks that the file still
// holds the bytes the document last read or wrote, and leaves a file changed by someone else as it
// is ("changed on disk"). Back on the main thread the document takes the new digest and counts as
// saved up to the change it had when the save began, so an edit made meanwhile keeps it edited.

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHDocumentPresenter;
class QHError;
class QHFileWatcher;
class QHUndoManager;
class QHWindowController;

const QLoggingCategory &documentsLog();

// The file a running write replaces, handed to the document's write off the main thread.
class QHSafeWrite {
public:
    QHSafeWrite(QString path, std::optional<QString> expectedDigest, std::function<void(const QString &)> announce);

    // Where the bytes go.
    QString path() const { return m_path; }
    // The bytes at the path before the write, read once; none when there is no file.
    const std::optional<QByteArray> &currentContents();
    // Replaces the file with the bytes and returns their raw digest. The digest is announced (to
    // the record of our own writes and the document's presenter) before the bytes land. Throws
    // QHSyncError::changedOnDisk when the file no longer holds the bytes the document last read
    // or wrote, and the system's error when the bytes could not be written; the file then keeps
    // what it had.
    QString replace(const QByteArray &bytes);
    // The same for a file that a writer of its own puts in place (the text inside a package): the
    // check is made on `checkedFile`, then `write` runs.
    QString replaceUsing(const QByteArray &bytes, const QString &checkedFile, const std::function<void()> &write);

    // Leaves the file as it is because it holds what the document holds already: the save then
    // counts as done without a write. Throws QHSyncError::changedOnDisk as replace() does.
    void keep();
    bool kept() const { return m_kept; }
    // Leaves the file as it is although the document holds something else, which the write has
    // kept elsewhere until the user chooses (a conflict with a change made outside): the save
    // then counts as autosaved, and the document stays edited.
    void hold();
    bool held() const { return m_held; }

    // The digest of what was written; none until something was.
    const std::optional<QString> &writtenDigest() const { return m_writtenDigest; }

private:
    void check(const QString &file);

    QString m_path;
    std::optional<QString> m_expectedDigest;
    std::function<void(const QString &)> m_announce;
    std::optional<std::optional<QByteArray>> m_current;
    std::optional<QString> m_writtenDigest;
    bool m_kept = false;
    bool m_held = false;
};

// One save's work, made on the main thread by the document's write.
struct QHDocumentWrite {
    // Off the main thread: makes the bytes and writes them through the safe write; false when
    // there was nothing to write (the file keeps its contents and the document stays edited,
    // unless the write kept the file as the document's own).
    std::function<bool(QHSafeWrite &write)> perform;
    // On the main thread once perform has written.
    std::function<void(const QString &digest)> didWrite;
};

class QHBaseDocument : public QObject {
    Q_OBJECT

public:
    enum class SaveOperation { save, saveAs, saveTo, autosaveInPlace, autosaveElsewhere, autosaveAs };
    enum class ChangeType { done, undone, redone, cleared };

    // Gets the save's error, null when it succeeded (also when it had nothing to write).
    using SaveCompletion = std::function<void(const std::shared_ptr<const QHError> &error)>;

    // How long after the last change an autosave in place runs.
    static constexpr int autosaveDelayMilliseconds = 2000;
    // The time a save in place is kept under in the file's version history (at most one copy
    // every ten minutes); the wall clock unless a test sets another.
    static std::function<QDateTime()> &versionClock();

    explicit QHBaseDocument(QObject *parent = nullptr);
    // Waits for a write that is running, so that no write outlives its document.
    ~QHBaseDocument() override;

    // ---- File ----
    std::optional<QString> fileURL() const { return m_fileURL; }
    void setFileURL(const std::optional<QString> &path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    // When the file's content last changed as this document saw it.
    std::optional<QDateTime> fileModificationDate() const { return m_fileModificationDate; }
    void setFileModificationDate(const std::optional<QDateTime> &date) { m_fileModificationDate = date; }
    // The raw digest of the file's bytes as last read or written here; every save in place checks
    // the file against it.
    std::optional<QString> lastKnownContentDigest() const { return m_lastKnownContentDigest; }
    void setLastKnownContentDigest(const std::optional<QString> &digest);

    // The name its windows show: the file's name without its extension, "Untitled" without a
    // file.
    virtual QString displayName() const;

    // ---- Reading ----
    // Opens the document on a file: reads it, then presents it. Throws the read's QHError.
    void initWithContentsOfURL(const QString &path, const QString &type);
    // Reads the file into the document's fields. Throws a QHError; the document is then not opened.
    virtual void readFromURL(const QString &path, const QString &type) = 0;
    // Reads the file again, dropping the changes and the undo steps.
    virtual void revertToContentsOfURL(const QString &path, const QString &type);

    // ---- Changes ----
    QHUndoManager *undoManager() const { return m_undoManager; }
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const;
    bool hasUnautosavedChanges() const { return m_generation != m_autosavedGeneration; }

    // ---- Saving ----
    bool autosavesInPlace() const { return true; }
    // The autosave delay of this document; autosaveDelayMilliseconds unless set.
    void setAutosaveDelay(int milliseconds) { m_autosaveTimer.setInterval(milliseconds); }
    // Saves to the path with the operation; saves of one document run one after another.
    virtual void saveToURL(
        const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion);
    // Writes what a save would write to another file, at once and on this thread, leaving the
    // document, its file and its state alone. Throws a QHError when nothing could be written.
    void writeCopy(const QString &path, const QString &type);
    // Save, Save As, Save To: explicit saves, whose errors the caller presents.
    void saveDocument(SaveCompletion completion = {});
    void saveDocumentAs(const QString &path, SaveCompletion completion = {});
    void saveDocumentTo(const QString &path, SaveCompletion completion = {});
    // Autosaves in place when the document has unautosaved changes and a file (an untitled
    // document autosaves as its first file where the subclass places it); otherwise the completion
    // runs at once without error.
    void autosave(SaveCompletion completion = {});
    // Autosaves now, as the deactivation of a window or of the application and the end of the
    // autosave delay do: a failure leaves the document edited and is shown, once for the same
    // failure until a save succeeds.
    void autosaveNow();
    // Whether the write of a save is running (set from the main thread, cleared by the writer).
    bool isSavingInProgress() const { return m_savingInProgress.load(); }
    // Runs the saves still running or waiting to completion, on this thread; then, when the
    // document still has unautosaved changes, autosaves it the same way. For the quit, when no
    // event loop runs any more. True when nothing is left unsaved.
    bool saveBeforeQuit();

    // ---- Closing ----
    // Saves an edited document first; answers true when it may close (nothing unsaved is lost).
    virtual void canClose(std::function<void(bool shouldClose)> answer);
    // Closes without asking: stops presenting, closes the windows, tells the controller.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // ---- Windows ----
    QList<QHWindowController *> windowControllers() const;
    // The document takes the controller (and through it its window).
    void addWindowController(QHWindowController *controller);
    void removeWindowController(QHWindowController *controller);
    // Makes the controllers of the document's windows; none by default.
    virtual void makeWindowControllers();
    // Shows every window of the document.
    virtual void showWindows();
    // A window of the document was asked to close: the last one closes the document, after an
    // edited document was saved.
    void windowControllerShouldClose(QHWindowController *controller);

    // ---- Presenting ----
    // Starts the file's presenter on the document's file, through a shared watcher when given.
    void startPresenting(QHFileWatcher *sharedWatcher = nullptr);
    void stopPresenting();
    QHDocumentPresenter *presenter() const { return m_presenter; }

    // ---- Errors ----
    // The error to show for one that a save or read raised; null shows nothing.
    virtual std::shared_ptr<const QHError> willPresentError(const std::shared_ptr<const QHError> &error);
    void presentError(const std::shared_ptr<const QHError> &error);

signals:
    void documentEditedChanged(bool edited);
    // After a save that wrote the file.
    void documentSaved(QHBaseDocument::SaveOperation operation);
    // After every save whose write ran, its completion included, whatever the outcome; the next
    // waiting save starts after it.
    void saveFinished();
    void documentClosed(QHBaseDocument *document);

protected:
    // After the document's file moved or was named.
    virtual void fileURLDidChange() {}
    // The chain of a save, each step calling the next: the safe write, the write with the
    // operation and the original file, the plain write of the document's contents.
    virtual QHDocumentWrite writeSafelyToURL(const QString &path, const QString &type, SaveOperation operation);
    virtual QHDocumentWrite writeToURL(const QString &path, const QString &type, SaveOperation operation,
        const std::optional<QString> &originalContentsURL);
    virtual QHDocumentWrite writeToURL(const QString &path, const QString &type) = 0;
    // The operation of the save whose chain is running (none outside one).
    std::optional<SaveOperation> runningSaveOperation() const { return m_runningOperation; }
    static bool isAutosave(SaveOperation operation);
    // Where an untitled document autosaves its first file; none leaves it unsaved.
    virtual std::optional<QString> untitledAutosaveURL() { return std::nullopt; }

    // What the file's presenter reports. A move follows the file; the rest is the subclass's.
    virtual void presentedItemDidChange() { }
    virtual void presentedItemDidMove(const QString &newPath);
    virtual void accommodatePresentedItemDeletion() { }
    virtual void presentedItemDidGainVersion() { }
    // Another program of ours asks to save before it writes the file.
    virtual void savePresentedItemChanges(std::function<void(const std::optional<QString> &error)> completion);

private:
    struct Outcome;
    struct Running;
    class PresenterDelegate;

    void changeDone();
    void setEditedFrom(bool wasEdited);
    void startWrite(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion);
    void finishWrite(Running &running, const Outcome &outcome);
    void runNextSave();
    void waitForRunningSave();
    void scheduleAutosave();

    std::optional<QString> m_fileURL;
    QString m_fileType;
    std::optional<QDateTime> m_fileModificationDate;
    std::optional<QString> m_lastKnownContentDigest;

    QHUndoManager *m_undoManager;
    // One id per state along the undo history; m_position is the current state's.
    std::vector<quint64> m_states;
    size_t m_position = 0;
    quint64 m_nextState = 1;
    quint64 m_savedState = 0;
    quint64 m_generation = 0;
    quint64 m_autosavedGeneration = 0;

    QTimer m_autosaveTimer;
    std::atomic<bool> m_savingInProgress = false;
    std::optional<SaveOperation> m_runningOperation;
    std::unique_ptr<Running> m_running;
    std::deque<std::function<void()>> m_waitingSaves;
    bool m_writesInline = false;
    QString m_lastShownAutosaveError;

    QList<QPointer<QHWindowController>> m_windowControllers;
    QHDocumentPresenter *m_presenter = nullptr;
    QPointer<QHFileWatcher> m_sharedWatcher;
    std::shared_ptr<PresenterDelegate> m_presenterDelegate;
    bool m_closed = false;
};
