#pragma once
// Follows the note files of one collection: a reference for every note file it knows, filled by
// a scan or from the index, kept current by folder events (or a cloud container's listing), and
// every added, modified and deleted note announced once on one change stream. Also the document
// operations on note files, under file coordination.
//
// The engine's state belongs to a thread of its own: folder events, held deletions and the
// listing's reports are handled there, one at a time, and the calls below hop onto it.

#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileRead.h"
#include "QHCore/Sync/QHFileSystemMonitor.h"
#include "QHCore/Sync/QHSyncChange.h"
#include "QHCore/NoteFormat/QHSyncListing.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWaitCondition>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class QTimer;

// The sync engine's waits, in milliseconds; tests shorten them.
struct QHSyncTimings {
    // How long a deleted file is held for a re-creation (a save by replacement, a rename).
    int deletionHold = 2000;
    // How long events are gathered into one batch.
    int eventBatch = 500;
    // A reconcile this soon after the last pass does nothing.
    int reconcileThrottle = 5000;
    // Cloud removals: the interval of the check and the quiet the listing must have had.
    int removalCheckInterval = 5000;
    int listingQuiet = 15000;
};

class QHSyncEngine : public QObject {
    Q_OBJECT

public:
    struct SyncStatus {
        enum class Kind { idle, syncing, unavailable, error };
        Kind kind = Kind::idle;
        // error: what failed.
        QString description {};

        friend bool operator==(const SyncStatus &, const SyncStatus &) = default;
    };

    using Timings = QHSyncTimings;

    // A folder engine over the folder; touches no file.
    explicit QHSyncEngine(const QString &containerURL, Timings timings = {});
    // A cloud engine over the listing's container. Throws QHSyncError::iCloudUnavailable or
    // containerNotFound when the container cannot be found.
    static std::unique_ptr<QHSyncEngine> makeCloudEngine(std::shared_ptr<QHSyncListing> listing, Timings timings = {});
    ~QHSyncEngine() override;

    SyncStatus status() const;
    QString containerRootURL() const;
    bool isICloudCollection() const;
    // The same stream for the engine's whole life; finished when the engine is released.
    std::shared_ptr<QHSyncChangeStream> changes() const { return m_changes; }
    // A copy of the reference cache.
    QHash<QUuid, QHDocumentReference> cachedReferences() const;
    bool initialScanComplete() const;

    // Document operations. The read runs on the caller's thread; a note whose file states no id
    // reads under the id the engine knows for its place.
    QHDocumentFile readDocument(const QString &path) const;
    void writeDocument(const QHDocumentFile &document, const QString &path);
    // Moves the file to the desktop Trash. Throws QHSyncError::fileCoordinationFailed.
    void deleteDocument(const QString &path);
    // Never replaces a file at the destination. Throws QHSyncError::fileCoordinationFailed.
    void moveDocument(const QString &source, const QString &destination);
    // Blocks until the first gathering of a cloud listing ends; returns at once otherwise.
    // False when the timeout (milliseconds) ran out first. Never call it on the engine's thread.
    bool waitForInitialGather(int timeoutMs = -1);

    // Filling the cache: from references the caller has, or by scanning the folder (which
    // repairs shared ids; files without a block of ours, whether another application wrote their
    // block, it never closes or there is none, are listed under the id of their place and never
    // written). Throws QHSyncError::containerNotFound without a folder. `listed`, when
    // given, receives every note file the scan found, listed or not.
    void seedReferences(const QList<QHDocumentReference> &references);
    QList<QHDocumentReference> discoverDocuments(QStringList *listed = nullptr);

    void startMonitoring();
    void stopMonitoring();
    // Compares the cache with what is there now; throttled.
    void reconcile();

    // One note file's reference. parseDocumentReference reads our own block only;
    // discoverDocumentReference reads any note file as the scan does.
    static QHDocumentReference parseDocumentReference(const QString &path);
    // The reference of a note file that was read and read as a note already, of any kind.
    static QHDocumentReference reference(
        const QString &path, const QHNoteFileRead &read, const QHFileFrontMatter::NoteText &note);
    QHDocumentReference discoverDocumentReference(const QString &path);
    // The note at the path shares its id with another file: it gets a new id written into its
    // block, or, when another application wrote the block, the id of its place (in the index
    // only). Answers the id the note has now; the old one when its file could not be rewritten or
    // is not fully downloaded.
    QUuid reassignSharedID(const QString &path, const QUuid &sharedID);
    void requestDownloadOfAllItems();
    // (downloaded, total) of a cloud listing; (0, 0) for a folder engine.
    std::pair<int, int> downloadProgress();
    // Where a note of that title goes: the title cleaned as a file name, the folders below the
    // root. Nothing is created; a caller creating the file must create it exclusively.
    QString documentURL(const QString &title, const QStringList &containerPath) const;

    // Pure helpers of the listing passes.
    static QStringList counterpartURLs(const QString &fileURL, const QString &root);
    static QStringList newListedURLs(const QStringList &listing, const QSet<QString> &knownStandardized);

private:
    QHSyncEngine(bool cloud, const QString &containerURL, std::shared_ptr<QHSyncListing> listing, Timings timings);
    void onActor(const std::function<void()> &work);
    void yield(const QHSyncChange &change);

    // Discovery.
    using UrlMap = QHash<QString, QHDocumentReference>;
    void buildCache(const QList<QHDocumentReference> &references);
    // The id of a note whose file states none: the one the references give its place, else the
    // id of the place (a fresh one when a moved note holds that).
    QUuid pathID(const QString &path, const UrlMap &known, const QHash<QUuid, QHDocumentReference> &byID) const;
    QHDocumentReference discoverDocumentReference(const QString &path, const UrlMap &known);
    void repairDuplicateIDs(QList<QHDocumentReference> &references);
    bool rewriteID(const QString &path, const QUuid &oldID, const QUuid &newID);
    bool isContentCurrent(const QString &path) const;

    // Changes.
    UrlMap urlMap() const;
    QSet<QString> knownURLs() const;
    void storeReference(const QHDocumentReference &reference);
    void compareAndYield(const QHDocumentReference &reference);
    bool processListedFile(const QString &url, const UrlMap &map);
    std::optional<QHDocumentReference> missingReference(const QString &url) const;
    void handleQueryUpdate(const QHSyncListing::Update &update);
    void handleFileSystemChanges(const QList<QHFileSystemMonitor::FileChange> &changes);
    void finishPendingDeletion(const QUuid &id);
    void handleOverflow();

    // Listing passes.
    QStringList listing() const;
    void reconcileWithListing(const QStringList &listed);
    void handleGatherFinished();
    void gatherNewListedFiles();
    void checkReferencesAtLaunch(const QSet<QString> &listed);
    std::optional<QString> resolveUnlistedReference(
        const QHDocumentReference &reference, const QSet<QString> &listed, const QSet<QString> &known);
    void resolveUnlistedReferences(const QList<QHDocumentReference> &references, const QSet<QString> &listed);
    void detectMoves(const QStringList &urls, std::optional<QSet<QString>> listed);

    // Cloud removals.
    void schedulePendingRemovalCheck();
    bool isICloudQuiet() const;
    bool checkPendingRemovals();

    const bool m_isICloudBacked;
    const Timings m_timings;
    std::shared_ptr<QHSyncListing> m_listing;
    std::shared_ptr<QHSyncChangeStream> m_changes = std::make_shared<QHSyncChangeStream>();
    QThread *m_thread = nullptr;
    QObject *m_actor = nullptr;

    mutable std::recursive_mutex m_lock;
    std::condition_variable_any m_gathered;
    SyncStatus m_status;
    std::optional<QString> m_containerURL;
    bool m_listingRunning = false;
    QHash<QUuid, QHDocumentReference> m_cachedReferences;
    QHash<QUuid, QHDocumentReference> m_pendingRemovals;
    QTimer *m_pendingRemovalCheck = nullptr;
    std::optional<QDateTime> m_lastListingActivity;
    QHFileSystemMonitor *m_fileSystemMonitor = nullptr;
    // Deleted files held for a re-creation, by note id: the reference they had.
    QHash<QUuid, QHDocumentReference> m_pendingDeletions;
    std::optional<QDateTime> m_lastScanTime;
    bool m_initialScanComplete = false;
};
