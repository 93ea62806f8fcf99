// The change loop over the sync engine's stream, and the handling of an added, modified or
// deleted note file that changed without the application writing it.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFiles/QHTagRewriter.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFileText.h"
#include "QHCore/NoteFormat/QHOwnFileContent.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHCore/Tasks/QHTaskNotificationReconciler.h"
#include "QHCore/Tasks/QHTaskNotificationTiming.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/QHOwnFileMoves.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QQueue>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int settleTimeoutMs = 5000;
constexpr int settleCheckMs = 20;
constexpr int rebuildCheckMs = 50;
constexpr qint64 reconcileQuietMs = 1000;
constexpr qint64 reconcileLongestMs = 5000;
// The task-id write-backs of a burst are held until it runs out of changes, so that their syncs to
// disk wait together; once this many are held, or the first was held this long, they are written
// on another thread while the burst goes on.
constexpr qsizetype mostHeldWriteBacks = 64;
constexpr qint64 longestWriteBackHoldMs = 500;

// The index context a change is handled in. The change loop keeps one for a whole burst, so that
// each change neither opens the store again nor, closing its last connection, folds the log back
// into it; it is left as a fresh one after every change (no rows held, no pending work). Outside
// the loop each change has a context of its own.
class ChangeContext {
public:
    ChangeContext()
    {
        if (s_kept) {
            std::unique_ptr<QHModelContext> &kept = *s_kept;
            if (!kept || kept->store() != QHModelContainer::shared().container())
                kept = QHModelContainer::shared().newContext();
            m_context = kept.get();
            m_kept = true;
        } else {
            m_owned = QHModelContainer::shared().newContext();
            m_context = m_owned.get();
        }
    }
    ~ChangeContext()
    {
        if (m_kept)
            m_context->rollback();
    }
    ChangeContext(const ChangeContext &) = delete;
    ChangeContext &operator=(const ChangeContext &) = delete;

    QHModelContext &operator*() const { return *m_context; }
    QHModelContext *operator->() const { return m_context; }

    // Lends the loop's kept context to the handlers for the life of a scope.
    class Lend {
    public:
        explicit Lend(std::unique_ptr<QHModelContext> &kept)
            : m_previous(std::exchange(s_kept, &kept))
        {
        }
        ~Lend() { s_kept = m_previous; }
        Lend(const Lend &) = delete;
        Lend &operator=(const Lend &) = delete;

    private:
        std::unique_ptr<QHModelContext> *m_previous;
    };

private:
    static inline std::unique_ptr<QHModelContext> *s_kept = nullptr;
    std::unique_ptr<QHModelContext> m_owned;
    QHModelContext *m_context = nullptr;
    bool m_kept = false;
};

// One engine's changes, taken on the main thread one at a time: the next change is taken only
// once the current one is handled and its notification posted. Modified files waiting one behind
// the other are taken as one run, read on other threads and saved together; each gets its
// notification once the run is saved. Task-id write-backs are written before the notification
// when no other change waits; otherwise they are held with those of the changes after it and
// written together (each still only over the text it was prepared from): a long burst's first
// ones on another thread while the loop goes on, the rest before the notification of the change
// that ends the burst, once those are written. Waits (a write in flight, a rebuild) continue by
// timer, never in a nested event loop.
class ChangeLoop : public QObject {
public:
    ChangeLoop(AppDelegate *delegate, std::shared_ptr<QHSyncChangeStream> stream)
        : QObject(delegate)
        , m_delegate(delegate)
        , m_stream(std::move(stream))
    {
        m_writer.setMaxThreadCount(1);
        connect(m_stream.get(), &QHSyncChangeStream::available, this, &ChangeLoop::pump, Qt::QueuedConnection);
        connect(m_stream.get(), &QHSyncChangeStream::finished, this, &ChangeLoop::pump, Qt::QueuedConnection);
        QTimer::singleShot(0, this, &ChangeLoop::pump);
    }
    ~ChangeLoop() override { writeHeldWriteBacks(); }

private:
    void pump()
    {
        if (m_busy)
            return;
        if (m_delegate->isRebuildingCache) {
            writeHeldWriteBacks();
            // The rebuild may have read a file before this change: keep it for afterwards.
            while (const auto change = m_stream->tryNext())
                m_held.enqueue(*change);
            m_context.reset();
            m_busy = true;
            QTimer::singleShot(rebuildCheckMs, this, [this] {
                m_busy = false;
                pump();
            });
            return;
        }
        std::optional<QHSyncChange> change;
        if (!m_held.isEmpty())
            change = m_held.dequeue();
        else
            change = m_stream->tryNext();
        if (!change) {
            // The burst is over: its connection goes until the next one.
            writeHeldWriteBacks();
            m_context.reset();
            if (m_stream->isFinished())
                deleteLater();
            return;
        }
        m_busy = true;
        QHSyncCatchUp::shared().activity(QDateTime::currentDateTimeUtc());
        if (change->kind == QHSyncChange::Kind::deleted) {
            dispatch(*change);
            return;
        }
        if (QHImportActivity::consumeImportEcho(change->reference.fileURL)) {
            next();
            return;
        }
        awaitSettled(*change, QDeadlineTimer(settleTimeoutMs));
    }

    // Lets a write of the application's own that is still running on the file end first.
    void awaitSettled(const QHSyncChange &change, const QDeadlineTimer &deadline)
    {
        if (!QHOwnFileWrites::isInFlight(change.reference.fileURL) || deadline.hasExpired()) {
            dispatch(change);
            return;
        }
        writeHeldWriteBacks();
        QTimer::singleShot(settleCheckMs, this, [this, change, deadline] { awaitSettled(change, deadline); });
    }

    void dispatch(const QHSyncChange &change)
    {
        qsizetype changes = 1;
        {
            const ChangeContext::Lend lend(m_context);
            switch (change.kind) {
            case QHSyncChange::Kind::added:
                changes = m_delegate->handleAddedNoteFile(change.reference) ? 1 : 0;
                break;
            case QHSyncChange::Kind::modified: {
                const QList<QHDocumentReference> run = modifiedRun(change.reference);
                const QList<bool> results = m_delegate->handleModifiedNoteFiles(run);
                // The changes after a title change wait, in their order, for the next run.
                for (qsizetype i = run.size() - 1; i >= results.size(); --i)
                    m_held.prepend(QHSyncChange::modified(run[i]));
                changes = results.count(true);
                break;
            }
            case QHSyncChange::Kind::deleted:
                m_delegate->handleDeletedNoteFile(change.url);
                break;
            }
        }
        holdWriteBacks();
        for (qsizetype i = 0; i < changes; ++i)
            QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
        next();
    }

    // The modified file and those waiting right behind it, settled and not echoes of an import, up
    // to a batch: handled together, each as if on its own.
    QList<QHDocumentReference> modifiedRun(const QHDocumentReference &first)
    {
        QList<QHDocumentReference> run { first };
        while (run.size() < QHNoteRowFill::batchSize && changeWaits()) {
            const QHSyncChange &waiting = m_held.head();
            if (waiting.kind != QHSyncChange::Kind::modified || QHOwnFileWrites::isInFlight(waiting.reference.fileURL))
                break;
            const QHSyncChange change = m_held.dequeue();
            QHSyncCatchUp::shared().activity(QDateTime::currentDateTimeUtc());
            if (!QHImportActivity::consumeImportEcho(change.reference.fileURL))
                run.append(change.reference);
        }
        return run;
    }

    void next()
    {
        m_busy = false;
        QTimer::singleShot(0, this, &ChangeLoop::pump);
    }

    // Takes the write-backs the change just queued. All held ones are written when no other change
    // waits; while one does, many or long-held ones go to another thread.
    void holdWriteBacks()
    {
        QList<AppDelegate::PendingFrontmatterWrite> queued = std::exchange(m_delegate->pendingFrontmatterWrites, {});
        if (!queued.isEmpty()) {
            if (m_writeBacks.isEmpty())
                m_writeBacksHeld.start();
            m_writeBacks.append(std::move(queued));
        }
        if (m_writeBacks.isEmpty())
            return;
        if (!changeWaits()) {
            writeHeldWriteBacks();
            return;
        }
        // The sets written meanwhile queue for one thread, so that a later write-back of a note
        // follows the earlier one.
        if (m_writeBacks.size() >= mostHeldWriteBacks || m_writeBacksHeld.elapsed() >= longestWriteBackHoldMs)
            m_writer.start([writes = std::exchange(m_writeBacks, {})] { AppDelegate::writeFrontmatterWrites(writes); });
    }

    // Writes every held write-back, after those being written meanwhile.
    void writeHeldWriteBacks()
    {
        m_writer.waitForDone();
        AppDelegate::writeFrontmatterWrites(std::exchange(m_writeBacks, {}));
    }

    // Whether another change is ready; one taken from the stream to find out is kept first in line.
    bool changeWaits()
    {
        if (!m_held.isEmpty())
            return true;
        if (const auto change = m_stream->tryNext()) {
            m_held.enqueue(*change);
            return true;
        }
        return false;
    }

    AppDelegate *m_delegate;
    std::shared_ptr<QHSyncChangeStream> m_stream;
    QQueue<QHSyncChange> m_held;
    QList<AppDelegate::PendingFrontmatterWrite> m_writeBacks;
    QElapsedTimer m_writeBacksHeld;
    // Writes the sets taken meanwhile, one after the other.
    QThreadPool m_writer;
    std::unique_ptr<QHModelContext> m_context;
    bool m_busy = false;
};

bool liesInTrash(const QString &path)
{
    return path.split(u'/').contains(QStringLiteral(".trash"));
}

QList<std::shared_ptr<QHNote>> fetchNotes(QHModelContext &context, const QString &field, const QVariant &value)
{
    try {
        return context.fetch<QHNote>({ QHPredicate::equal(field, value), {}, {} });
    } catch (const QHError &) {
        return {};
    }
}

// The note file's front matter and body, read by the one rule every reader of notes follows (a
// block another application wrote, or ours without its created date, still reads, under the
// note's id); none when the file cannot be read or holds no note text.
std::optional<QHFileFrontMatter::Document> readNoteDocument(const QString &path, const QUuid &id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const std::optional<QString> text = QHNoteFileText::decode(bytes);
    if (!text)
        return std::nullopt;
    QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(*text, id);
    return QHFileFrontMatter::Document { std::move(note.frontMatter), std::move(note.body) };
}

void saveIgnoringFailure(QHModelContext &context)
{
    try {
        context.save();
    } catch (const QHError &) {
        // The next index refresh brings the store in step.
    }
}

// Saves, then drops the tags the change left without a note.
void saveAndDropOrphanedTags(QHModelContext &context)
{
    saveIgnoringFailure(context);
    try {
        QHTagRewriter::removeOrphanedTags(context);
    } catch (const QHError &) {
    }
    saveIgnoringFailure(context);
}

void removeTasksAndLinks(QHModelContext &context, const std::shared_ptr<QHNote> &note)
{
    for (const auto &task : note->tasks())
        context.remove(task);
    for (const auto &link : note->backLinks())
        context.remove(link);
}

// What a modified file did to its row in the context, to tell once the row is saved.
struct ModifiedRow {
    bool changed = false;
    // Filled again from the file: tags may be left without a note, due tasks may have changed.
    bool refilled = false;
    bool trashed = false;
    bool archived = false;
};

// Brings the row of a modified file, which is no move of the application's own, in line with the
// file, leaving the save to the caller. `parsed` is the file read already, or none to read it here.
ModifiedRow refillModifiedRow(AppDelegate &delegate, const QHDocumentReference &reference,
    const std::shared_ptr<QHNote> &row, QHModelContext &context, const QHNoteFileParse *parsed,
    QHash<QString, std::shared_ptr<QHTag>> &tagCache, const QHash<QString, std::shared_ptr<QHNote>> *linkTargets)
{
    const bool sameStamp = row->modifiedDate() == reference.modifiedDate && row->fileURL() == reference.fileURL;
    if (sameStamp && QHOwnFileContent::wrote(reference.contentDigest, reference.fileURL))
        return {};

    if (!QHFileAvailability::isSafeToReadNow(reference.fileURL)) {
        // Not on this computer yet: follow the file's place only.
        if (row->fileURL() == reference.fileURL)
            return {};
        const bool wasTrashed = row->isTrashed();
        const bool trashed = liesInTrash(reference.fileURL);
        row->setFileURL(reference.fileURL);
        row->setIsTrashed(trashed);
        return { true, false, trashed && !wasTrashed, false };
    }

    const QString attachments = QHCollectionPath::activeAttachmentsDirectory();
    std::optional<QHNoteFileParse> readHere;
    if (!parsed) {
        readHere = QHNoteRowFill::parse(reference.fileURL, reference.id, attachments, reference.snippet);
        parsed = &*readHere;
    }
    if (!parsed->read)
        return {};
    const QHNoteSyncChanges changes = row->syncProperties(reference.fileURL, reference.title, reference.modifiedDate,
        parsed->note.frontMatter, parsed->note.body,
        { parsed->extracted, parsed->wordCount, parsed->bodyBytes, parsed->searchText, parsed->textStart });
    if (!changes.anyChanged && sameStamp)
        return {};

    removeTasksAndLinks(context, row);
    delegate.enrichNote(row, reference, *parsed, context, tagCache, false, nullptr, linkTargets);
    return { true, true, changes.trashedChanged && changes.newTrashedValue, changes.statusBecameArchived };
}

} // namespace

void AppDelegate::observeSyncChanges(const std::shared_ptr<QHSyncEngine> &engine)
{
    if (!engine)
        return;
    new ChangeLoop(this, engine->changes());
}

void AppDelegate::postNoteNotification(const QString &name, const QUuid &noteID)
{
    QHNotificationCenter::defaultCenter().post(name, nullptr, { { QStringLiteral("noteID"), QVariant(noteID) } });
}

bool AppDelegate::handleAddedNoteFile(const QHDocumentReference &reference)
{
    if (QHOwnFileMoves::isOwnMove(reference.fileURL, reference.id, reference.modifiedDate))
        return false;
    const ChangeContext context;
    std::shared_ptr<QHNote> row;
    if (const auto byID = fetchNotes(*context, QStringLiteral("id"), reference.id); !byID.isEmpty()) {
        row = byID.first();
        if (row->modifiedDate() == reference.modifiedDate && row->fileURL() == reference.fileURL
            && QHOwnFileContent::wrote(reference.contentDigest, reference.fileURL))
            return false;
    } else if (const auto byURL = fetchNotes(*context, QStringLiteral("fileURL"), reference.fileURL);
               !byURL.isEmpty()) {
        row = byURL.first();
    }

    QHNoteSyncChanges changes;
    const auto document = readNoteDocument(reference.fileURL, reference.id);
    if (row) {
        // A row found by its file takes over the id the file states.
        row->setId(reference.id);
        removeTasksAndLinks(*context, row);
        if (document)
            changes = row->syncProperties(reference.fileURL, reference.title, reference.modifiedDate,
                document->frontMatter, document->body, QHCollectionPath::activeAttachmentsDirectory());
    } else {
        row = QHNote::create(reference.title, QString(), false, std::nullopt);
        row->setId(reference.id);
        context->insert(row);
        if (document) {
            row->syncProperties(reference.fileURL, reference.title, reference.modifiedDate, document->frontMatter,
                document->body, QHCollectionPath::activeAttachmentsDirectory());
        } else {
            row->setFileURL(reference.fileURL);
            row->setModifiedDate(reference.modifiedDate);
            row->setText(reference.snippet);
            row->setIsTrashed(liesInTrash(reference.fileURL));
        }
    }
    QHash<QString, std::shared_ptr<QHTag>> tagCache;
    enrichNote(row, reference, *context, tagCache, false, nullptr);
    // Notes that linked to this title before it arrived now link to it.
    const QSet<QUuid> linkers = QHLinkRows::adoptIncoming(row, *context);
    saveAndDropOrphanedTags(*context);
    for (const QUuid &linker : linkers) {
        QHNotificationCenter::defaultCenter().post(qhLinkRowsChanged, nullptr,
            { { QStringLiteral("noteID"), QVariant(linker) }, { QStringLiteral("linksChanged"), true },
                { QStringLiteral("targets"), QVariantList { QVariant(reference.id) } } });
    }
    if (changes.trashedChanged && changes.newTrashedValue)
        postNoteNotification(qhNoteRemotelyTrashed, reference.id);
    if (changes.statusBecameArchived)
        postNoteNotification(qhNoteRemotelyArchived, reference.id);
    scheduleSyncNotificationReconcile();
    return true;
}

bool AppDelegate::handleModifiedNoteFile(const QHDocumentReference &reference)
{
    return handleModifiedNoteFiles({ reference }).value(0, false);
}

QList<bool> AppDelegate::handleModifiedNoteFiles(const QList<QHDocumentReference> &references)
{
    if (references.isEmpty())
        return {};
    const ChangeContext context;
    // The first row of each note, fetched together.
    QHash<QUuid, std::shared_ptr<QHNote>> rows;
    try {
        QVariantList ids;
        for (const QHDocumentReference &reference : references)
            ids.append(QVariant(reference.id));
        for (const auto &note : context->fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} })) {
            if (!rows.contains(note->id()))
                rows.insert(note->id(), note);
        }
    } catch (const QHError &) {
        rows.clear();
    }

    // A title change ends the run: the links of the notes after it look for it in the store.
    qsizetype count = references.size();
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<QHNote> row = rows.value(references[i].id);
        if (row && row->title() != references[i].title)
            count = i + 1;
    }
    QList<bool> ownMove(count);
    for (qsizetype i = 0; i < count; ++i)
        ownMove[i] = QHOwnFileMoves::isOwnMove(references[i].fileURL, references[i].id, references[i].modifiedDate);

    // The files whose rows are filled again, read on a pool of threads; the notes their links
    // name, looked up once.
    QList<QHNoteRowFill::Source> sources;
    QList<qsizetype> parseOf(count, -1);
    QList<std::shared_ptr<QHNote>> refilled;
    for (qsizetype i = 0; i < count; ++i) {
        const QHDocumentReference &reference = references[i];
        const std::shared_ptr<QHNote> row = rows.value(reference.id);
        if (ownMove[i] || !row || !QHFileAvailability::isSafeToReadNow(reference.fileURL)
            || (row->modifiedDate() == reference.modifiedDate && row->fileURL() == reference.fileURL
                && QHOwnFileContent::wrote(reference.contentDigest, reference.fileURL)))
            continue;
        parseOf[i] = sources.size();
        sources.append({ reference.fileURL, reference.id, reference.snippet });
        refilled.append(row);
    }
    // What a refill replaces, loaded for all of them at once.
    if (refilled.size() > 1) {
        try {
            for (const char *relationship : { "tasks", "backLinks", "tags" })
                context->prefetch(refilled, QString::fromLatin1(relationship));
        } catch (const QHError &) {
            // Each row then loads its own.
        }
    }
    const QList<QHNoteFileParse> parsed
        = QHNoteRowFill::parseAll(sources, QHCollectionPath::activeAttachmentsDirectory());
    // A single note looks its links up itself; so does a title change, after the change.
    const bool renamed = [&] {
        const std::shared_ptr<QHNote> last = rows.value(references[count - 1].id);
        return last && last->title() != references[count - 1].title;
    }();
    std::optional<QHash<QString, std::shared_ptr<QHNote>>> linkTargets;
    if (parsed.size() > 1) {
        QSet<QString> titles;
        for (qsizetype i = 0; i < count - (renamed ? 1 : 0); ++i) {
            if (parseOf[i] >= 0)
                titles.unite(parsed[parseOf[i]].extracted.backlinks);
        }
        linkTargets = QHTitleIndex::notes(titles, *context, 40);
    }

    QList<ModifiedRow> outcomes(count);
    QHash<QString, std::shared_ptr<QHTag>> tagCache;
    for (qsizetype i = 0; i < count; ++i) {
        const std::shared_ptr<QHNote> row = rows.value(references[i].id);
        if (ownMove[i] || !row)
            continue;
        // A file read only now (a note changed twice in the run) looks its links up itself.
        const bool read = parseOf[i] >= 0;
        const bool looksUpLinks = !read || !linkTargets || (renamed && i == count - 1);
        outcomes[i] = refillModifiedRow(*this, references[i], row, *context, read ? &parsed[parseOf[i]] : nullptr,
            tagCache, looksUpLinks ? nullptr : &*linkTargets);
    }
    if (std::any_of(outcomes.cbegin(), outcomes.cend(), [](const ModifiedRow &outcome) { return outcome.refilled; }))
        saveAndDropOrphanedTags(*context);
    else if (std::any_of(
                 outcomes.cbegin(), outcomes.cend(), [](const ModifiedRow &outcome) { return outcome.changed; }))
        saveIgnoringFailure(*context);

    QList<bool> changed(count);
    QPointer<AppDelegate> self(this);
    for (qsizetype i = 0; i < count; ++i) {
        const ModifiedRow &outcome = outcomes[i];
        changed[i] = outcome.changed;
        const QUuid id = references[i].id;
        if (!outcome.refilled) {
            if (outcome.trashed)
                postNoteNotification(qhNoteRemotelyTrashed, id);
            continue;
        }
        if (outcome.trashed)
            QTimer::singleShot(0, this, [self, id] { self->postNoteNotification(qhNoteRemotelyTrashed, id); });
        if (outcome.archived)
            QTimer::singleShot(0, this, [self, id] { self->postNoteNotification(qhNoteRemotelyArchived, id); });
        scheduleSyncNotificationReconcile();
    }
    return changed;
}

void AppDelegate::handleDeletedNoteFile(const QString &url)
{
    const ChangeContext context;
    const auto rows = fetchNotes(*context, QStringLiteral("fileURL"), url);
    if (rows.isEmpty())
        return;
    const QUuid id = rows.first()->id();
    removeTasksAndLinks(*context, rows.first());
    context->remove(rows.first());
    saveAndDropOrphanedTags(*context);
    qint64 remaining = 0;
    try {
        remaining = context->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("id"), id));
    } catch (const QHError &) {
    }
    if (remaining > 0)
        return; // the note lives on in another file, as after a move

    isTearingDownRemoteDelete = true;
    // Closing the note's window asks nothing when it holds no edits; edits the user has not
    // saved stay, for the main window's remote-delete handling to keep.
    if (QHDocumentController *controller = QHDocumentController::shared()) {
        for (QHBaseDocument *base : controller->documents()) {
            auto *document = qobject_cast<QHDocument *>(base);
            if (document && document->noteID == id && !document->isDocumentEdited())
                document->updateChangeCount(QHBaseDocument::ChangeType::cleared);
        }
    }
    postNoteNotification(qhNoteRemotelyDeleted, id);
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->isTearingDownRemoteDelete = false;
    });
    QHSearchServices::current().deindexNotes(
        QHCollectionStore::shared().activeCollectionID().value_or(QUuid::createUuid()), { id });
    scheduleSyncNotificationReconcile();
}

void AppDelegate::reloadForIntents(const QString &path, const std::function<void(const QJsonObject &)> &respond)
{
    // Two steps answer once: the open note's recheck and the index row.
    auto left = std::make_shared<int>(2);
    const auto stepDone = [left, respond] {
        if (--*left == 0)
            respond({ { QStringLiteral("reloaded"), true } });
    };
    if (QHDocumentPresenter *presenter = QHDocumentPresenter::presenterFor(path))
        presenter->recheckNow([stepDone](bool) { stepDone(); });
    else
        stepDone();
    const std::shared_ptr<QHSyncEngine> engine = syncEngine;
    if (!engine) {
        stepDone();
        return;
    }
    qhOffMain(
        this,
        [engine, path]() -> std::optional<QHDocumentReference> {
            if (!QFileInfo::exists(path))
                return std::nullopt;
            return engine->discoverDocumentReference(path);
        },
        [this, stepDone](const std::optional<QHDocumentReference> &reference) {
            if (reference)
                handleAddedNoteFile(*reference);
            stepDone();
        });
}

void AppDelegate::scheduleSyncNotificationReconcile()
{
    if (!QHUserDefaults::standard().boolForKey(QHNotificationSettingsKeys::enabled))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!syncNotificationReconcileDeadline)
        syncNotificationReconcileDeadline = now.addMSecs(reconcileLongestMs);
    const int wait = int(std::clamp<qint64>(now.msecsTo(*syncNotificationReconcileDeadline), 0, reconcileQuietMs));
    // A change of the same burst moves the waiting reconcile on.
    if (auto *waiting = qobject_cast<QTimer *>(pendingSyncNotificationReconcile.data())) {
        waiting->start(wait);
        return;
    }
    delete pendingSyncNotificationReconcile.data();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    pendingSyncNotificationReconcile = timer;
    QPointer<AppDelegate> self(this);
    connect(timer, &QTimer::timeout, this, [self, timer] {
        if (self) {
            self->pendingSyncNotificationReconcile = nullptr;
            self->syncNotificationReconcileDeadline.reset();
        }
        timer->deleteLater();
        QHTaskNotificationReconciler::registered()->reconcile();
    });
    timer->start(wait);
}
