// The index rebuild: the store emptied and filled again from the note files the engine lists,
// then the recovery pass over the note files it did not list.
//
// A pool of threads reads and parses the next batch of files while this thread, the one writer,
// turns the current batch into rows, saves it and lets the rows go, so no context ever holds
// every row and the store never holds half a note.

#include "AppDelegate.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHNoteVersion.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskVersion.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

namespace {

// Notes per batch: enough that a save costs little per note, few enough to keep memory flat.
constexpr qsizetype batchSize = 256;

bool hasNoteExtension(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0;
}

// One batch of note files: what the pool parses while the previous batch is written.
struct Batch {
    QList<const QHDocumentReference *> references;
    QList<QHNoteFileParse> parsed;
    qsizetype end = 0;
};

// Starts parsing the references from `start` on the pool (files whose name is no note's are
// skipped with a message) and returns the batch the pool fills; wait for the pool before reading.
std::shared_ptr<Batch> startBatch(QThreadPool &pool, const QList<QHDocumentReference> &references, qsizetype start,
    const QString &attachments, QStringList &skipped)
{
    auto batch = std::make_shared<Batch>();
    batch->end = std::min(references.size(), start + batchSize);
    for (qsizetype i = start; i < batch->end; ++i) {
        const QHDocumentReference &reference = references[i];
        if (!hasNoteExtension(reference.fileURL)) {
            skipped.append(QStringLiteral("⚠️ Skipped (not .md): ") + QFileInfo(reference.fileURL).fileName());
            continue;
        }
        batch->references.append(&reference);
    }
    batch->parsed.resize(batch->references.size());
    const qsizetype count = batch->references.size();
    const qsizetype workers = std::min<qsizetype>(count, pool.maxThreadCount());
    for (qsizetype w = 0; w < workers; ++w) {
        pool.start([batch, attachments, workers, w, count] {
            for (qsizetype i = w; i < count; i += workers) {
                const QHDocumentReference &reference = *batch->references[i];
                batch->parsed[i]
                    = QHNoteRowFill::parse(reference.fileURL, reference.id, attachments, reference.snippet);
            }
        });
    }
    return batch;
}

struct RebuildRun {
    QHModelContext &context;
    QString attachments;
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    // Lower-cased title to note id; every title is known before the first row is made.
    QHash<QString, QUuid> titles;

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

    // The row's links to titles, resolved by lower-cased title, each with the line that holds it.
    void addLinks(const std::shared_ptr<QHNote> &note, const QHNoteFileParse &parsed)
    {
        if (parsed.extracted.backlinks.isEmpty())
            return;
        for (const QString &title : parsed.extracted.backlinks) {
            const auto target = titles.constFind(title.toLower());
            const auto link = QHBackLink::create(QHNoteRowFill::linkContext(title, parsed.note.body), 0,
                target == titles.cend() ? std::nullopt : std::optional<QUuid>(*target), title);
            link->setNote(note);
            context.insert(link);
        }
    }

    void fill(const std::shared_ptr<QHNote> &note, const QHNoteFileParse &parsed, QHash<qint64, QUuid> ids)
    {
        for (const auto &task : parsed.extracted.tasks) {
            if (!ids.contains(task.paragraphIndex))
                ids.insert(task.paragraphIndex, QHRandomUuid::make());
        }
        QHNoteRowFill::Options options;
        options.contentHashOnlyWithBlock = true;
        QHNoteRowFill::apply(
            context, note, parsed, AppDelegate::taskEntries(ids), [this](const QString &t) { return tag(t); }, options);
        addLinks(note, parsed);
    }

    // Saves the batch, keeping the row another writer saved meanwhile over the batch's copy.
    void commit()
    {
        const QList<std::shared_ptr<QHNote>> dropped = QHIndexClear::dropCopiesOfNotesCachedMeanwhile(context);
        if (!dropped.isEmpty())
            qCInfo(launchLog()).noquote()
                << QStringLiteral("rebuildCache: %1 note(s) cached meanwhile — kept their own row").arg(dropped.size());
        context.save();
        context.letGoOfSavedRows({ &QHTag::schemaMetadata() });
    }
};

} // namespace

QStringList AppDelegate::noteFilesOnDisk(const QString &folder)
{
    // The engine's own listing rule, so conflict copies and hidden folders stay out here too.
    return QHFileIndex::noteFiles(folder);
}

std::pair<qint64, QStringList> AppDelegate::rebuildCache(QHSyncEngine &engine)
{
    isRebuildingCache = true;
    struct Lowered {
        bool &flag;
        ~Lowered() { flag = false; }
    } lowered { isRebuildingCache };

    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QList<QHDocumentReference> discovered = engine.discoverDocuments();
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
    for (const QString &path : noteFilesOnDisk(root)) {
        if (!handled.contains(path))
            unlisted.append(path);
    }
    QHash<QString, RecoveryEntry> snapshot;
    if (!unlisted.isEmpty()) {
        QVariantList paths;
        for (const QString &path : std::as_const(unlisted))
            paths.append(path);
        for (const auto &note : context->fetch<QHNote>({ QHPredicate::in(QStringLiteral("fileURL"), paths), {}, {} })) {
            RecoveryEntry entry { note->id(), note->creationDate(), note->contentHash(), note->dailyDate(),
                note->userProperties(), {}, note->lastCursorLocation() };
            for (const auto &task : note->tasks())
                entry.taskEntries.append({ task->paragraphIndex(), task->id() });
            snapshot.insert(*note->fileURL(), entry);
        }
    }

    context->removeAll<QHTaskVersion>();
    context->removeAll<QHNoteVersion>();
    context->save();
    if (!QHIndexClear::clearAll(*context))
        qCInfo(launchLog()).noquote() << QStringLiteral("rebuildCache: batch clear failed — cleared one by one");
    context->letGoOfSavedRows();

    const QHModelContext::BulkWrites bulkWrites(*context);
    QHModelContext::DeferredIndexes deferredIndexes(*context);
    RebuildRun run { *context, QDir(root).filePath(QStringLiteral(".attachments")), {}, {} };
    for (const QHDocumentReference &reference : std::as_const(references))
        run.titles.insert(reference.title.toLower(), reference.id);
    QStringList skipped;
    // What each file showed as it was read, to hand files changed since then to a refresh.
    QHash<QString, std::pair<qint64, qint64>> seen;

    // The pool parses the next batch while this thread writes the one before. A few threads parse
    // faster than the writer writes; more only take the processor from the writer on a busy machine.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    std::shared_ptr<Batch> next
        = references.isEmpty() ? nullptr : startBatch(pool, references, 0, run.attachments, skipped);
    while (next) {
        pool.waitForDone();
        const std::shared_ptr<Batch> batch = next;
        next = batch->end < references.size() ? startBatch(pool, references, batch->end, run.attachments, skipped)
                                              : nullptr;
        for (qsizetype i = 0; i < batch->parsed.size(); ++i) {
            const QHDocumentReference &reference = *batch->references[i];
            const QHNoteFileParse &parsed = batch->parsed[i];
            const auto note = QHNote::create(reference.title, QString(), false, std::nullopt);
            note->setFileURL(reference.fileURL);
            note->setModifiedDate(parsed.read ? parsed.read->time.toDateTime() : reference.modifiedDate);
            note->setId(reference.id);
            context->insert(note);
            QHash<qint64, QUuid> ids;
            if (parsed.note.hasBlock()) {
                for (const auto &entry : parsed.note.frontMatter.taskEntries)
                    ids.insert(entry.paragraphIndex, entry.id);
            }
            run.fill(note, parsed, ids);
            if (parsed.read)
                seen.insert(reference.fileURL, { parsed.read->size, parsed.read->time.sinceEpoch() });
        }
        run.commit();
    }

    // The recovery pass over the files the engine did not list.
    QStringList quarantined;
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
        run.titles.insert(name.toLower(), note->id());
        run.fill(note, body, ids);
        note->setContentHash(QHFileFrontMatter::computeContentHash(body.note.body));
        note->setFileDigest(std::nullopt);
    }
    run.commit();
    deferredIndexes.restore();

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

    // Files written after the rebuild read them: their rows follow them now.
    QList<QHDocumentReference> current;
    bool changedSince = false;
    for (const QHDocumentReference &reference : std::as_const(references)) {
        const auto read = seen.constFind(reference.fileURL);
        const auto time = qhContentModificationTime(reference.fileURL);
        const qint64 size = QFileInfo(reference.fileURL).size();
        if (read == seen.cend() || (time && size == read->first && time->sinceEpoch() == read->second)) {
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
    isRebuildingCache = false;
    if (changedSince)
        refreshIndexFromFiles(engine, current);
    return { qint64(references.size()) - skipped.size(), skipped };
}
