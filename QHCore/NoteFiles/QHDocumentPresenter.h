#pragma once
// Tells the owner of an open note what happens to its file from outside: changes by other
// processes (a burst becomes one check, half a second after its last change, and only bytes
// whose digest differs from the last known one count), moves, deletion, new versions (a sync
// tool's conflict copy appearing beside the file), and
// requests from our other programs to save pending edits first. Reports reach a weakly held
// delegate on the main thread. It reads the file only to digest it and never writes it.

#include "QHPlatform/QHFileWatcher.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QHDocumentPresenter;

class QHDocumentPresenterDelegate {
public:
    // The handler of a save request takes the save's error message, none on success.
    using SaveCompletion = std::function<void(const std::optional<QString> &error)>;

    virtual ~QHDocumentPresenterDelegate() = default;
    virtual void documentPresenterDidDetectExternalChange(QHDocumentPresenter *presenter, const QString &path) = 0;
    virtual void documentPresenterDidMove(QHDocumentPresenter *presenter, const QString &newPath) = 0;
    virtual void documentPresenterWillDeleteItem(QHDocumentPresenter *presenter, const QString &path) = 0;
    virtual void documentPresenterDidGainVersion(QHDocumentPresenter *presenter, const QString &path) = 0;
    // Call the completion exactly once, after saving.
    virtual void documentPresenterSaveChanges(QHDocumentPresenter *presenter, SaveCompletion completion) = 0;
};

class QHDocumentPresenter final : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void()>;

    // The presenter of the file; not presenting until startPresenting().
    QHDocumentPresenter(
        const QString &filePath, const std::optional<QDateTime> &modificationDate, QObject *parent = nullptr);
    ~QHDocumentPresenter() override;

    std::shared_ptr<QHDocumentPresenterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<QHDocumentPresenterDelegate> &delegate) { m_delegate = delegate; }

    // Watches the file's folder with a watcher of its own, or listens to a shared one (which
    // pairs moves across folders when it watches the whole collection).
    void startPresenting(QHFileWatcher *sharedWatcher = nullptr);
    void stopPresenting();
    bool isPresenting() const { return m_presenting; }

    std::optional<QString> presentedItemPath() const;
    void setPresentedItemPath(const std::optional<QString> &path);

    void updateModificationDate(const QDateTime &date);
    std::optional<QDateTime> lastKnownModification() const;
    // The raw digest of the bytes the owner loaded or wrote, so they are not taken for a change.
    void updateContentDigest(const QString &digest);
    std::optional<QString> lastKnownContentDigest() const;

    // Checks at once on a pooled thread; the completion runs on the main thread with whether
    // the check found a change, unless the presenter is gone by then.
    void recheckNow(std::function<void(bool changed)> completion = {});
    bool hasPendingCheck() const { return m_coalesce.isActive(); }

    // What the file system reports, one message each.
    void presentedItemDidChange();
    void presentedItemDidMove(const QString &newPath);
    void accommodatePresentedItemDeletion(const Completion &completionHandler);
    void presentedItemDidGainVersion();
    void savePresentedItemChanges(const QHDocumentPresenterDelegate::SaveCompletion &completionHandler);

    // The presenting presenter of a file in this process; null when there is none.
    static QHDocumentPresenter *presenterFor(const QString &path);

    // Serves save requests from our other programs on the channel: {"action": "save", "path": …}
    // is answered {"saved": true} once the open note is saved (or when none is open) and
    // {"saved": false, "error": …} when its save failed.
    static void serveSaveRequests(QHLocalChannel &channel, const QString &socketPath);
    // The answer to one save request for the path, as serveSaveRequests gives it.
    static void answerSaveRequest(const QString &path, const QHLocalChannel::Respond &respond);
    // Asks the running application to save the open note at the path before this process writes
    // it. True when it saved or has no such note open, or when no application listens; false when
    // its save failed or an application listens but gives no answer within the timeout (its save
    // may still be under way).
    static bool askToSaveFirst(const QString &socketPath, const QString &path, int timeoutMs);

private:
    struct State;

    void onEvents(const QList<QHFileWatcher::Event> &events);
    static void check(const std::shared_ptr<State> &state, QPointer<QHDocumentPresenter> presenter,
        std::function<void(bool)> completion);

    std::shared_ptr<State> m_state;
    std::weak_ptr<QHDocumentPresenterDelegate> m_delegate;
    QTimer m_coalesce;
    QHFileWatcher *m_ownWatcher = nullptr;
    QPointer<QHFileWatcher> m_watcher;
    bool m_presenting = false;
};
