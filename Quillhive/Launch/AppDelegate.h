#pragma once
// The application's one long-lived object: the state of the launch, the active collection's sync
// engine, the flags other parts consult before they quit, switch collections or rebuild the index,
// and the index operations that keep the index in step with the note files (each in a file of its
// own: AppDelegateIndexRebuild, AppDelegateNoteRows, AppDelegateIndexRefresh, AppDelegateWarmSeed,
// AppDelegateLists).

#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>

class QHModelContext;
class QHNote;
class QHSyncEngine;
class QHTag;
class QHTitleIndex;
struct QHCollectionRecord;

// The index rebuild found no collection folder to read.
class QHRebuildError : public QHError {
public:
    enum class Case { containerUnavailable };
    static QHRebuildError containerUnavailable() { return QHRebuildError(); }
    Case errorCase() const { return Case::containerUnavailable; }
    QString errorDescription() const override;
};

// Notifications the application layer posts.
inline const QString qhCacheRebuilt = QStringLiteral("com.quillhive.cacheRebuilt");
// Posted by a note document after a save that renamed its file, and when tags change.
inline const QString &qhNoteRenamed = QHDocument::noteRenamedNotification;
inline const QString qhEditorEngaged = QStringLiteral("com.quillhive.editorEngaged");
inline const QString &qhTagsChanged = QHDocument::tagsChangedNotification;
inline const QString qhPropertyChangedInDatabaseView = QStringLiteral("com.quillhive.propertyChangedInDatabaseView");
inline const QString qhNoteRemotelyTrashed = QStringLiteral("com.quillhive.noteRemotelyTrashed");
inline const QString qhNoteRemotelyArchived = QStringLiteral("com.quillhive.noteRemotelyArchived");
inline const QString qhNoteRemotelyDeleted = QStringLiteral("com.quillhive.noteRemotelyDeleted");

// A completion handed over by the platform, called at most once whichever path finishes first.
class CompletionBox {
public:
    explicit CompletionBox(std::function<void()> completion = {})
        : m_completion(std::move(completion))
    {
    }
    // Calls the completion unless it was called already.
    void finish()
    {
        if (auto completion = std::exchange(m_completion, nullptr))
            completion();
    }
    bool isPending() const { return bool(m_completion); }

private:
    std::function<void()> m_completion;
};

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // A front-matter repair found while the index was built, written later.
    struct PendingFrontmatterWrite {
        QString url;
        QByteArray data;
        QString readFingerprint;
    };
    // What an old index row hands to its rebuilt row.
    struct RecoveryEntry {
        QUuid id;
        QDateTime creationDate;
        QString contentHash;
        std::optional<QDateTime> dailyDate;
        QMap<QString, QString> userProperties;
        QList<std::pair<qint64, QUuid>> taskEntries;
        qint64 lastCursorLocation = 0;
    };
    // One index row taken into the warm-launch seed: with the size and content time (nanoseconds
    // since 1970) its file had when the row was filled.
    struct WarmRow {
        QUuid id;
        QString title;
        QString url;
        QDateTime modifiedDate;
        qint64 size = 0;
        qint64 fileModificationTime = 0;
        QString fileDigest;
        // The start of the row's text, from which a reference made from the row takes its preview
        // (made by the checks, off the main thread).
        QString snippet;
    };
    // The verdict on one warm row: the file read into a reference, the reference to make from the
    // row (with the file's size), or nothing, the file being gone.
    struct NeedsSnippet {
        WarmRow row;
        qint64 size = 0;
    };
    struct Drop { };
    using Outcome = std::variant<QHDocumentReference, NeedsSnippet, Drop>;
    // A file of the folder scan: the file, its title (the name without extension) and its content
    // modification date (the distant past when unknown).
    using ScannedFile = std::tuple<QString, QString, QDateTime>;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The one delegate of this process, once main() made it.
    static AppDelegate *instance();

    // Launch state and flags.
    std::shared_ptr<QHSyncEngine> syncEngine;
    bool isSwitchingCollection = false;
    bool isTearingDownRemoteDelete = false;
    bool hasEverPresentedDocumentWindow = false;
    bool isPerformingLocalOnlyFallback = false;
    bool launchedViaDeepLink = false;
    bool launchedWithFileOpen = false;
    std::optional<QDateTime> launchFinishedAt;
    double launchFileGrace = 5.0;
    std::optional<QUuid> pendingDeepLinkNoteID;
    std::optional<QUuid> pendingDeepLinkTaskID;
    bool pendingDeepLinkDaily = false;
    bool pendingDeepLinkNewNote = false;
    bool isReadyForDeepLinks = false;
    QStringList quarantinedNoteNames;
    bool isRebuildingCache = false;
    QList<PendingFrontmatterWrite> pendingFrontmatterWrites;
    bool indexBuildInProgress = false;
    bool terminatingAsDuplicate = false;
    std::optional<QDateTime> syncNotificationReconcileDeadline;
    bool launchSyncHasFinished = false;
    bool scheduledExportInProgress = false;
    std::optional<QDateTime> lastScheduledExportAttempt;

    // Index rebuild: empties the active store and builds it again from the engine's note files.
    // Returns the number of notes indexed and the messages of the files skipped. Throws the
    // engine's error, QHRebuildError without a folder, or QHModelError. Changes the engine
    // reports meanwhile are handed to the change consumer when it ends.
    std::pair<qint64, QStringList> rebuildCache(QHSyncEngine &engine);
    // The note files under the folder, as the rebuild's recovery pass looks for them.
    static QStringList noteFilesOnDisk(const QString &folder);

    // Index refresh: brings the active store in step with the note files, reading only the files
    // whose rows do not match. Without references it asks the engine to discover them.
    void refreshIndexFromFiles(QHSyncEngine &engine, const std::optional<QList<QHDocumentReference>> &references);
    // Fills one row from its file (the one row builder for single files); returns the text read,
    // or the reference's snippet. Queues a task-id write-back when the body has tasks the front
    // matter does not know.
    QString enrichNote(const std::shared_ptr<QHNote> &note, const QHDocumentReference &reference,
        QHModelContext &context, QHash<QString, std::shared_ptr<QHTag>> &tagCache, bool tagsComplete,
        QHTitleIndex *titleIndex);
    // Writes the queued repairs, each only over the text it was prepared from.
    void flushPendingFrontmatterWrites();
    QSet<QUuid> archivedNoteIDs() const;

    // Warm launch: one reference per indexed note, made from the row when its file still shows
    // the size and content time the row recorded, plus the note files no row knows.
    QList<QHDocumentReference> seedWarmRows(QHSyncEngine &engine);
    static QList<Outcome> judgeWarmRowChunk(const QList<WarmRow> &rows, QHSyncEngine &engine);
    static QStringList findUnindexedNoteFiles(const QString &folder, const QSet<QString> &knownPaths);
    static QList<QHDocumentReference> parseNewNoteFileChunk(const QStringList &urls, QHSyncEngine &engine);
    // The note files of the folder, newest first.
    static QList<ScannedFile> scanMarkdownFiles(const QString &folder);

    // Sort orders and list helpers.
    static void newestCreatedFirst(QStringList &files);
    static void newestModifiedFirst(QStringList &files);
    static void referencesNewestFirst(QList<QHDocumentReference> &references);
    static void scannedFilesNewestFirst(QList<ScannedFile> &files);
    static QList<std::pair<QString, std::optional<QString>>> linkContexts(
        const QList<QString> &titles, const QStringList &lines);
    static QList<QHFileFrontMatter::TaskEntry> taskEntries(const QHash<qint64, QUuid> &ids);
    static QStringList referencePaths(const QHash<QUuid, QHDocumentReference> &references);
    static QStringList nonEmptyStrings(const QStringList &texts);
    static bool isDefaultCollectionLocal();
    static bool isDefaultCollectionInDocuments();
};
