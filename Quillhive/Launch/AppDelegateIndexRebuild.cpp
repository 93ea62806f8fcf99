// The index rebuild: a new store filled from the note files the engine lists, then the recovery
// pass over the note files it did not list, then put in the live store's place; the rows of files
// changed meanwhile follow them after. A store in memory is emptied and filled where it is.
//
// A pool of threads reads and parses the next batch of files while this thread, the one writer,
// turns the current batch into rows, saves it and lets the rows go, so no context ever holds
// every row and the store never holds half a note.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHStoreBuild.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"
#include "QHCore/Links/QHLinkRows.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <sys/stat.h>

namespace {

bool hasNoteExtension(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0;
}

// The rows of one file's note, made on the pool: the writer only adds the tags and saves them.
// Nothing else of the parse is kept, so a batch waiting for the writer holds each text once.
struct Parsed {
    std::shared_ptr<QHNote> note;
    QList<QHModelContext::StoredRow> owned;
    QSet<QString> tags;
    // The size and time of the file as it was read, if it was.
    std::optional<std::pair<qint64, qint64>> read;
    std::optional<AppDelegate::TaskIDWriteBack> writeBack;
};

// Title key to note id; every title is known before the first row is made.
using Titles = QHash<QString, QUuid>;

// The row's links to titles, resolved by title key, each with the line that holds it.
QList<std::shared_ptr<QHBackLink>> titleLinks(const QHNoteFileParse &parsed, const Titles &titles)
{
    QList<std::shared_ptr<QHBackLink>> links;
    const QHash<QString, QHLinkRows::ContextLine> lines
        = QHLinkRows::contextLines(parsed.extracted.backlinks, parsed.note.body);
    for (const QString &title : parsed.extracted.backlinks) {
        const auto target = titles.constFind(QHNote::titleKeyOf(title));
        const QHLinkRows::ContextLine line = lines.value(title);
        links.append(QHBackLink::create(line.text, line.paragraphIndex,
            target == titles.cend() ? std::nullopt : std::optional<QUuid>(*target), title));
    }
    return links;
}

// The task ids of the note's rows: those its block names, a new one for every other task.
QList<QHFileFrontMatter::TaskEntry> taskIDs(const QHNoteFileParse &parsed, QHash<qint64, QUuid> ids)
{
    for (const auto &task : parsed.extracted.tasks) {
        if (!ids.contains(task.paragraphIndex))
            ids.insert(task.paragraphIndex, QHRandomUuid::make());
    }
    return AppDelegate::taskEntries(ids);
}

QHNoteRowFill::Options fillOptions()
{
    QHNoteRowFill::Options options;
    options.contentHashOnlyWithBlock = true;
    return options;
}

// Reads a listed file and makes its note row, with its task and link rows, on any thread. Task
// lines keep the ids the block gives them, matched by their text; with writeBack, a note written
// here whose block misses some gets the write that adds them.
Parsed makeRows(const QHDocumentReference &reference, const QString &attachments, const Titles &titles, bool writeBack)
{
    Parsed made;
    const QHNoteFileParse parsed
        = QHNoteRowFill::parse(reference.fileURL, reference.id, attachments, reference.snippet);
    made.tags = parsed.extracted.tags;
    if (parsed.read)
        made.read = std::pair { parsed.read->size, parsed.read->time.sinceEpoch() };
    made.note = QHNote::create(reference.title, QString(), false, std::nullopt);
    made.note->setFileURL(reference.fileURL);
    made.note->setModifiedDate(parsed.read ? parsed.read->time.toDateTime() : reference.modifiedDate);
    made.note->setId(reference.id);
    const QList<QHFileFrontMatter::TaskEntry> existing
        = parsed.note.hasBlock() ? parsed.note.frontMatter.taskEntries : QList<QHFileFrontMatter::TaskEntry>();
    const QList<QHFileFrontMatter::TaskEntry> derived = QHFileFrontMatter::deriveTaskEntries(parsed.note.body, existing);
    QHNoteRowFill::applyFields(*made.note, parsed, fillOptions());
    if (writeBack) {
        made.writeBack = AppDelegate::taskIDWriteBack(reference.fileURL, parsed, existing, derived);
        if (made.writeBack) {
            made.note->setFileDigest(made.writeBack->digest);
            made.note->setFileSize(made.writeBack->size);
        }
    }
    const QHNoteRowFill::OwnedRows owned = QHNoteRowFill::ownedRows(*made.note, parsed, derived);
    made.owned.reserve(owned.links.size() + owned.tasks.size() + parsed.extracted.backlinks.size());
    for (const auto &link : owned.links)
        made.owned.append(QHModelContext::storedRow(*link));
    for (const auto &task : owned.tasks)
        made.owned.append(QHModelContext::storedRow(*task));
    for (const auto &link : titleLinks(parsed, titles))
        made.owned.append(QHModelContext::storedRow(*link));
    return made;
}

// One batch of note files: what the pool parses while the previous batch is written.
struct Batch {
    QList<const QHDocumentReference *> references;
    QList<Parsed> parsed;
    qsizetype end = 0;
};

// Starts making the rows of the references from `start` on the pool (files whose name is no
// note's are skipped with a message) and returns the batch the pool fills; wait for the pool
// before reading. The titles stay unchanged until the pool is done.
std::shared_ptr<Batch> startBatch(QThreadPool &pool, const QList<QHDocumentReference> &references, qsizetype start,
    const QString &attachments, const Titles &titles, bool writeBack, QStringList &skipped)
{
    auto batch = std::make_shared<Batch>();
    batch->end = std::min(references.size(), start + QHNoteRowFill::batchSize);
    for (qsizetype i = start; i < batch->end; ++i) {
        const QHDocumentReference &reference = references[i];
        if (!hasNoteExtension(reference.fileURL)) {
            skipped.append(QStringLiteral("⚠️ Skipped (not .md): ") + QFileInfo(reference.fileURL).fileName());
            continue;
        }
        batch->references.append(&reference);
    }
    batch->parsed.resize(batch->references.size());
    Parsed *out = batch->parsed.data();
    QHNoteRowFill::spreadOverPool(pool, batch->parsed.size(), [batch, out, attachments, &titles, writeBack](qsizetype i) {
        out[i] = makeRows(*batch->references[i], attachments, titles, writeBack);
    });
    return batch;
}

struct RebuildRun {
    QHModelContext &context;
    QString attachments;
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    Titles titles;
    // Other writers save into the store being filled: a row one of them saved wins.
    bool sharedStore = true;

    std::shared_ptr<QHTag> tag(const QString &text)
    {
        std::shared_ptr<QHTag> found = tagsByText.value(text);
        if (!found) {
            found = QHTag::createWithIcon(text);
            context.insert(found);
            tagsByText.insert(text, found);
        }
        return found;
    }

    void applyTags(const std::shared_ptr<QHNote> &note, const QSet<QString> &texts)
    {
        QHNoteRowFill::applyTags(note, texts, [this](const QString &t) { return tag(t); });
    }

    void fill(const std::shared_ptr<QHNote> &note, const QHNoteFileParse &parsed, const QHash<qint64, QUuid> &ids)
    {
        QHNoteRowFill::apply(
            context, note, parsed, taskIDs(parsed, ids), [this](const QString &t) { return tag(t); }, fillOptions());
        for (const auto &link : titleLinks(parsed, titles)) {
            link->setNote(note);
            context.insert(link);
        }
    }

    // Saves the batch, keeping the row another writer saved meanwhile over the batch's copy, then
    // the rows the pool made for the batch's notes; `saved` runs while the rows are still held.
    void commit(const QList<QHModelContext::OwnedRows> &owned = {}, const std::function<void()> &saved = {})
    {
        const QList<std::shared_ptr<QHNote>> dropped
            = sharedStore ? QHIndexClear::dropCopiesOfNotesCachedMeanwhile(context) : QList<std::shared_ptr<QHNote>>();
        if (!dropped.isEmpty())
            qCDebug(launchLog()).noquote()
                << QStringLiteral("rebuildCache: %1 note(s) cached meanwhile — kept their own row").arg(dropped.size());
        context.save();
        if (!owned.isEmpty())
            context.insertOwnedRows(owned);
        if (saved)
            saved();
        context.letGoOfSavedRows({ &QHTag::schemaMetadata() });
    }
};

// Where a whole build of the active store writes: a new file that takes the store's place when
// complete, or none for a store in memory (or when no file can be made), which is then emptied
// and filled where it is.
std::unique_ptr<QHStoreBuild> newStoreBuild(const QHModelContext &live)
{
    if (live.store()->isInMemory())
        return nullptr;
    try {
        return std::make_unique<QHStoreBuild>(live.store()->path());
    } catch (const QHModelError &error) {
        qCWarning(launchLog()).noquote()
            << QStringLiteral("index build: no new store file (%1) — built in place").arg(error.errorDescription());
        return nullptr;
    }
}

} // namespace

void AppDelegate::followFilesChangedDuringBuild(QHSyncEngine &engine, const QList<QHDocumentReference> &references,
    const QHash<QString, std::pair<qint64, qint64>> &seen, const QSet<QString> &known)
{
    // One stat of each file tells whether it changed.
    QList<QHDocumentReference> current;
    bool changedSince = false;
    for (const QHDocumentReference &reference : references) {
        const auto read = seen.constFind(reference.fileURL);
        struct stat status { };
        const bool exists = ::stat(QFile::encodeName(reference.fileURL).constData(), &status) == 0;
        if (read == seen.cend()
            || (exists && qint64(status.st_size) == read->first
                && QHFileTime { qint64(status.st_mtim.tv_sec), qint32(status.st_mtim.tv_nsec) }.sinceEpoch()
                    == read->second)) {
            current.append(reference);
            continue;
        }
        changedSince = true;
        try {
            current.append(engine.discoverDocumentReference(reference.fileURL));
        } catch (const QHError &) {
            // Gone or unreadable now: the refresh deletes its row.
        }
    }
    const QString root = engine.containerRootURL();
    for (const QString &path : root.isEmpty() ? QStringList() : QHFileIndex::noteFiles(root)) {
        if (known.contains(path))
            continue;
        changedSince = true;
        try {
            current.append(engine.discoverDocumentReference(path));
        } catch (const QHError &) {
            // Unreadable: the live sync takes it when it can be read.
        }
    }
    if (changedSince)
        refreshIndexFromFiles(engine, current);
}

std::pair<qint64, QStringList> AppDelegate::rebuildCache(QHSyncEngine &engine)
{
    return rebuildCache(engine, RebuildOptions());
}

std::pair<qint64, QStringList> AppDelegate::rebuildCache(QHSyncEngine &engine, const RebuildOptions &options)
{
    isRebuildingCache = true;
    struct Lowered {
        bool &flag;
        ~Lowered() { flag = false; }
    } lowered { isRebuildingCache };

    std::unique_ptr<QHModelContext> live = QHModelContainer::shared().newContext();
    // The scan's own listing, so the folder is walked once.
    QStringList onDisk;
    const QList<QHDocumentReference> discovered = engine.discoverDocuments(&onDisk);
    const QString root = engine.containerRootURL();
    if (root.isEmpty())
        throw QHRebuildError::containerUnavailable();

    // One reference per id: the later modification, the first seen among equals.
    QHash<QUuid, qsizetype> positionOfID;
    QList<QHDocumentReference> references;
    for (const QHDocumentReference &reference : discovered) {
        const auto known = positionOfID.constFind(reference.id);
        if (known == positionOfID.cend()) {
            positionOfID.insert(reference.id, references.size());
            references.append(reference);
        } else if (reference.modifiedDate > references[*known].modifiedDate) {
            references[*known] = reference;
        }
    }

    // The files the engine did not list, and what their old rows knew, before the store empties.
    QSet<QString> handled;
    for (const QHDocumentReference &reference : std::as_const(references))
        handled.insert(reference.fileURL);
    QStringList unlisted;
    for (const QString &path : std::as_const(onDisk)) {
        if (!handled.contains(path))
            unlisted.append(path);
    }
    QHash<QString, RecoveryEntry> snapshot;
    if (!unlisted.isEmpty()) {
        QVariantList paths;
        for (const QString &path : std::as_const(unlisted))
            paths.append(path);
        for (const auto &note : live->fetch<QHNote>({ QHPredicate::in(QStringLiteral("fileURL"), paths), {}, {} })) {
            RecoveryEntry entry { note->id(), note->creationDate(), note->contentHash(), note->dailyDate(),
                note->userProperties(), {}, note->lastCursorLocation() };
            for (const auto &task : note->tasks())
                entry.taskEntries.append({ task->paragraphIndex(), task->id() });
            snapshot.insert(*note->fileURL(), entry);
        }
    }

    // The rows go into a new file that takes the store's place when complete; a store in memory
    // (the files' store could not be opened) is emptied and filled where it is.
    const std::unique_ptr<QHStoreBuild> build = options.inPlace ? nullptr : newStoreBuild(*live);
    std::unique_ptr<QHModelContext> context;
    std::optional<QHModelContext::BulkWrites> bulkWrites;
    std::optional<QHModelContext::DeferredIndexes> deferredIndexes;
    if (build) {
        live.reset();
        context = std::make_unique<QHModelContext>(build->store());
    } else {
        context = std::move(live);
        context->removeAll<QHTaskVersion>();
        context->removeAll<QHNoteVersion>();
        context->save();
        if (!QHIndexClear::clearAll(*context))
            qCDebug(launchLog()).noquote() << QStringLiteral("rebuildCache: batch clear failed — cleared one by one");
        context->letGoOfSavedRows();
        bulkWrites.emplace(*context);
        deferredIndexes.emplace(*context);
    }
    RebuildRun run { *context, QDir(root).filePath(QStringLiteral(".attachments")), {}, {}, !build };
    for (const QHDocumentReference &reference : std::as_const(references))
        run.titles.insert(QHNote::titleKeyOf(reference.title), reference.id);
    QStringList skipped;
    // What each file showed as it was read, to hand files changed since then to a refresh.
    QHash<QString, std::pair<qint64, qint64>> seen;
    // The live notes as the search index takes them, made as each batch is written.
    QList<QHSearchServices::NoteIndexData> searchRecords;
    const auto addSearchRecord = [&searchRecords](const QHNote &note) {
        if (!note.isTrashed())
            searchRecords.append(QHSpotlightIndexer::noteIndexData(note, note.text()));
    };

    // The pool parses the next batch while this thread writes the one before.
    QThreadPool pool;
    pool.setMaxThreadCount(QHNoteRowFill::parsingThreads());
    // A written batch is let go of on a thread of its own, so that this one only writes.
    QThreadPool lettingGo;
    lettingGo.setMaxThreadCount(1);
    std::shared_ptr<Batch> next
        = references.isEmpty() ? nullptr : startBatch(pool, references, 0, run.attachments, run.titles, options.writeBackTaskIDs, skipped);
    while (next) {
        pool.waitForDone();
        std::shared_ptr<Batch> batch = next;
        next = batch->end < references.size()
            ? startBatch(pool, references, batch->end, run.attachments, run.titles, options.writeBackTaskIDs, skipped)
            : nullptr;
        QList<QHModelContext::OwnedRows> owned;
        owned.reserve(batch->parsed.size());
        for (qsizetype i = 0; i < batch->parsed.size(); ++i) {
            Parsed &made = batch->parsed[i];
            context->insert(made.note);
            run.applyTags(made.note, made.tags);
            if (made.read)
                seen.insert(batch->references[i]->fileURL, *made.read);
            if (made.writeBack)
                pendingFrontmatterWrites.append(made.writeBack->write);
            owned.append({ made.note, std::move(made.owned) });
        }
        run.commit(owned, [&] {
            for (const Parsed &made : std::as_const(batch->parsed))
                addSearchRecord(*made.note);
        });
        if (options.progress)
            options.progress(batch->end, references.size());
        lettingGo.start([batch = std::move(batch), owned = std::move(owned)]() mutable {
            owned.clear();
            batch.reset();
        });
    }
    // The recovery pass below adds titles: the pool reads them no more.
    pool.waitForDone();
    lettingGo.waitForDone();

    // The recovery pass over the files the engine did not list.
    QStringList quarantined;
    QList<std::shared_ptr<QHNote>> recovered;
    for (const QString &path : std::as_const(unlisted)) {
        const QHNoteFileParse parsed
            = QHNoteRowFill::parse(path, QHFileFrontMatter::pathID(root, path), run.attachments);
        if (!parsed.read)
            continue;
        if (!QHUnicode::trimmedWhitespaceAndNewlines(parsed.read->text).startsWith(QStringLiteral("---")))
            continue;
        const QString name = QFileInfo(path).completeBaseName();
        const auto salvage = QHFileFrontMatter::extractSalvageableFields(parsed.read->text);
        const auto entry = snapshot.constFind(path);
        QHNoteFileParse body = parsed;
        QHash<qint64, QUuid> ids;
        const auto note = QHNote::create(name, QString(), false, std::nullopt);
        note->setFileURL(path);
        if (const auto modified = qhContentModificationDate(path))
            note->setModifiedDate(*modified);
        if (!salvage) {
            // Beyond salvage: still a note, its whole text the body, under the id of its place.
            note->setId(entry != snapshot.cend() ? entry->id : QHFileFrontMatter::pathID(root, path));
            body.note = {};
            body.note.body = parsed.read->text;
            quarantined.append(name);
        } else {
            const QHFileFrontMatter::SalvagedFields &fields = salvage->fields;
            body.note = {};
            body.note.body = salvage->body;
            std::optional<QDateTime> daily = fields.dailyDate;
            QMap<QString, QString> properties = fields.userProperties;
            const QString hash = QHFileFrontMatter::computeContentHash(salvage->body);
            if (entry != snapshot.cend()) {
                note->setId(entry->id);
                note->setCreationDate(entry->creationDate);
                if (!daily)
                    daily = entry->dailyDate;
                if (properties.isEmpty())
                    properties = entry->userProperties;
                if (entry->contentHash == hash && !hash.isEmpty()) {
                    for (const auto &[index, id] : entry->taskEntries)
                        ids.insert(index, id);
                }
            } else if (fields.id) {
                note->setId(*fields.id);
                note->setCreationDate(fields.created.value_or(QDateTime::currentDateTimeUtc()));
                for (const auto &task : fields.taskEntries.value_or(QList<QHFileFrontMatter::TaskEntry>()))
                    ids.insert(task.paragraphIndex, task.id);
            } else {
                quarantined.append(name);
            }
            note->setDailyDate(daily);
            note->setUserProperties(properties);
            note->setIsFavourite(fields.isFavourite.value_or(false));
            note->setIsBook(fields.isBook.value_or(false));
            note->setStatus(
                fields.isArchived.value_or(false) ? std::optional<QString>(QStringLiteral("archived")) : std::nullopt);
            note->setTagRanks(fields.tagRanks);
        }
        body.note.hasCreated = true; // the pass chose the creation date itself
        context->insert(note);
        run.titles.insert(QHNote::titleKeyOf(name), note->id());
        run.fill(note, body, ids);
        note->setContentHash(QHFileFrontMatter::computeContentHash(body.note.body));
        note->setFileDigest(std::nullopt);
        recovered.append(note);
    }
    run.commit({}, [&] {
        for (const std::shared_ptr<QHNote> &note : std::as_const(recovered))
            addSearchRecord(*note);
    });
    if (build) {
        context.reset();
        QHModelContainer::shared().install(*build);
        context = QHModelContainer::shared().newContext();
    } else {
        deferredIndexes->restore();
        bulkWrites.reset();
    }

    quarantinedNoteNames = quarantined;
    writeWidgetSnapshot();
    QSet<QString> projects;
    try {
        for (const QStringList &row : context->query(
                 QStringLiteral("SELECT DISTINCT project FROM tasks WHERE project IS NOT NULL AND project <> ''")))
            projects.insert(row.value(0));
    } catch (const QHModelError &) {
        // No tasks read: no projects to make sure of.
    }
    if (const auto registry = QHProjectRegistry::registered(); registry && !projects.isEmpty())
        registry->ensureExists(projects);

    if (const std::optional<QUuid> collectionID = QHCollectionStore::shared().activeCollectionID())
        QHSearchServices::current().reindexAll(searchRecords, *collectionID);

    QSet<QString> known = handled;
    for (const QString &path : std::as_const(unlisted))
        known.insert(path);
    isRebuildingCache = false;
    followFilesChangedDuringBuild(engine, references, seen, known);
    return { qint64(references.size()) - skipped.size(), skipped };
}
