// The cold index build: one bare row per note file from its name at once, then the rows filled
// from their files newest first, then the engine seeded with what was read. A pool of threads
// reads and parses the next batch of files while one writer thread fills and saves the batch
// before; the main thread only shows the progress, at most twice a second.

#include "AppDelegate.h"
#include "AppDelegateLaunchBanner.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/WidgetSnapshot/QHWidgetSnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <utility>

namespace {

const QString coldBuildCompleteKey = QStringLiteral("qhColdBuildComplete");

// Rows per batch: enough that a save costs little per note, few enough that the first rows are
// filled at once.
constexpr qsizetype batchSize = 256;
// The list and the banner follow the build at most this often.
constexpr qint64 progressInterval = 500;

bool isTrashed(const QString &path)
{
    return QHNoteRowFill::isTrashedPath(path);
}

// A note in ".daily" named by eight digits, year, month and day: that day at midnight UTC.
std::optional<QDateTime> dailyDateOf(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir::fromNativeSeparators(info.path()).split(u'/').contains(QStringLiteral(".daily")))
        return std::nullopt;
    const QString name = info.completeBaseName();
    if (name.size() != 8
        || !std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const QDate day(name.left(4).toInt(), name.mid(4, 2).toInt(), name.right(2).toInt());
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

// One row of the build, as the pool hands it to the writer.
struct ColdItem {
    QUuid rowID;
    QString url;
    bool dataless = false;
    std::optional<QHDocumentReference> reference;
    QHNoteFileParse parsed;
};

// Reads and parses one file. A file without our own block is read as the engine's scan reads it,
// under the id of its place.
void readItem(ColdItem &item, const QString &root, const QString &attachments)
{
    if (!QHFileAvailability::isSafeToReadNow(item.url)) {
        item.dataless = true;
        return;
    }
    item.parsed = QHNoteRowFill::parse(item.url, QHFileFrontMatter::pathID(root, item.url), attachments);
    if (item.parsed.read)
        item.reference = QHSyncEngine::reference(item.url, *item.parsed.read, item.parsed.note);
}

// Links resolved to a row while it was a skeleton follow the row to the id of its note.
void retargetLinks(QHModelContext &context, const QHash<QUuid, QUuid> &renamed)
{
    if (renamed.isEmpty())
        return;
    const QList<QUuid> old = renamed.keys();
    constexpr qsizetype chunk = 500;
    try {
        for (qsizetype start = 0; start < old.size(); start += chunk) {
            QVariantList ids;
            for (const QUuid &id : old.mid(start, chunk))
                ids.append(id);
            for (const auto &link :
                context.fetch<QHBackLink>({ QHPredicate::in(QStringLiteral("targetNoteID"), ids), {}, {} })) {
                link->setTargetNoteID(renamed.value(*link->targetNoteID()));
            }
        }
        context.save();
    } catch (const QHModelError &) {
        // Those links stay unresolved until their notes are saved again.
    }
}

struct ColdOutcome {
    bool noRows = false;
    qsizetype total = 0;
    qsizetype enriched = 0;
    qsizetype dataless = 0;
};

} // namespace

// ---- Phase 1 ----

void AppDelegate::endIndexBuild()
{
    indexBuildInProgress = false;
    if (indexBuildWaiters.isEmpty())
        return;
    // In the next turn of the event loop, as any link is opened: the build's own completion
    // goes on first, and an alert a waiter shows does not hold it up.
    QMetaObject::invokeMethod(
        this,
        [waiters = std::exchange(indexBuildWaiters, {})] {
            for (const std::function<void()> &waiter : waiters)
                waiter();
        },
        Qt::QueuedConnection);
}

void AppDelegate::insertSkeletonRows(const QList<ScannedFile> &files)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    qint64 count = 0;
    try {
        count = context->fetchCount<QHNote>();
    } catch (const QHModelError &) {
        count = 0;
    }
    if (count > 0 && !QHIndexClear::clearAll(*context))
        qCDebug(launchLog()).noquote() << QStringLiteral("Phase 1: batch clear failed — cleared one by one");
    for (const auto &[url, title, modified] : files) {
        const auto note = QHNote::create(title, QString(), false, std::nullopt);
        note->setFileURL(url);
        note->setModifiedDate(modified);
        note->setIsTrashed(isTrashed(url));
        note->setDailyDate(dailyDateOf(url));
        context->insert(note);
    }
    try {
        context->save();
    } catch (const QHModelError &) {
        // The rows are lost; phase 2 then finds none and the next launch builds cold again.
    }
}

void AppDelegate::buildColdSkeleton(
    const std::shared_ptr<QHSyncEngine> &engine, std::function<void(std::optional<QString>)> done)
{
    indexBuildInProgress = true;
    const QString root = engine->containerRootURL();
    if (root.isEmpty()) {
        QHUserDefaults::standard().setBool(coldBuildCompleteKey, false);
        endIndexBuild();
        return done(std::nullopt);
    }
    // The settings file is written and flushed to the disk on the pool, before any row changes.
    qhOffMain(
        this,
        [root] {
            QHUserDefaults::standard().setBool(coldBuildCompleteKey, false);
            return scanMarkdownFiles(root);
        },
        [this, done](QList<ScannedFile> files) {
            if (files.isEmpty()) {
                qCDebug(launchLog()).noquote() << QStringLiteral("Phase 1: empty collection — no skeleton rows");
                return done(std::nullopt);
            }
            std::optional<QString> target;
            for (const ScannedFile &file : std::as_const(files)) {
                if (!isTrashed(std::get<0>(file))) {
                    target = std::get<0>(file);
                    break;
                }
            }
            const auto insert = [this, files, target, done] {
                qhOffMain(
                    this, [this, files] { insertSkeletonRows(files); },
                    [files, target, done] {
                        QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
                        qCDebug(launchLog()).noquote()
                            << QStringLiteral("Phase 1: built %1 skeleton rows from filenames").arg(files.size());
                        done(target);
                    });
            };
            if (!target)
                return insert();
            // The banner gets a moment to be drawn before the rows go in.
            showLaunchBanner(files.size());
            QTimer::singleShot(60, Qt::PreciseTimer, this, insert);
        });
}

// ---- Phases 2 and 3 ----

void AppDelegate::enrichColdIndex(const std::shared_ptr<QHSyncEngine> &engine, bool startMonitoring, Done done)
{
    const QString attachments
        = QDir(QHCollectionPath::activeDocumentsDirectory()).filePath(QStringLiteral(".attachments"));
    // Progress the writer reports to the main thread: rows handled so far and rows fetched.
    const QPointer<AppDelegate> self(this);
    const auto report = [self](qsizetype handled, qsizetype total, bool showBanner) {
        QMetaObject::invokeMethod(
            self,
            [self, handled, total, showBanner] {
                if (!self)
                    return;
                if (showBanner) {
                    self->showLaunchBanner(total);
                    return;
                }
                QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
                if (self->launchBanner) {
                    self->launchBanner->done = handled;
                    self->launchBanner->total = total;
                    self->launchBanner->refresh();
                }
            },
            Qt::QueuedConnection);
    };

    qhOffMain(
        this,
        [this, engine, attachments, report] {
            ColdOutcome outcome;
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            QList<QStringList> rows;
            try {
                rows = context->query(QStringLiteral("SELECT id, fileURL FROM notes ORDER BY modifiedDate DESC"));
            } catch (const QHModelError &) {
                rows.clear();
            }
            if (rows.isEmpty()) {
                outcome.noRows = true;
                QHUserDefaults::standard().setBool(coldBuildCompleteKey, true);
                return outcome;
            }
            outcome.total = rows.size();
            report(0, outcome.total, true);

            QHash<QString, std::shared_ptr<QHTag>> tagCache;
            QHTitleIndex titleIndex(*context);
            QList<QHDocumentReference> references;
            // Ids taken in this build, by file: a second file with the same id is repaired.
            QHash<QUuid, QString> takenIDs;
            // Skeleton ids that became the notes' own: links made before a note was read point
            // at its skeleton id until the end.
            QHash<QUuid, QUuid> renamedIDs;
            qsizetype handled = 0;
            QElapsedTimer sinceReport;
            sinceReport.start();
            // A few readers outpace the one writer; more only take the processor from it.
            QThreadPool pool;
            pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));

            const QString root = engine->containerRootURL();
            const auto startBatch = [&](qsizetype start) {
                auto batch = std::make_shared<QList<ColdItem>>();
                for (qsizetype i = start; i < std::min(rows.size(), start + batchSize); ++i) {
                    if (!rows[i].value(1).isEmpty())
                        batch->append({ QUuid::fromString(rows[i][0]), rows[i][1], false, std::nullopt, {} });
                }
                for (qsizetype i = 0; i < batch->size(); ++i)
                    pool.start([batch, i, root, attachments] { readItem((*batch)[i], root, attachments); });
                return batch;
            };

            const QHModelContext::BulkWrites bulkWrites(*context);
            std::shared_ptr<QList<ColdItem>> next = startBatch(0);
            for (qsizetype start = 0; start < rows.size(); start += batchSize) {
                pool.waitForDone();
                if (m_stopping)
                    return outcome;
                const std::shared_ptr<QList<ColdItem>> batch = next;
                if (start + batchSize < rows.size())
                    next = startBatch(start + batchSize);
                QVariantList ids;
                for (const ColdItem &item : std::as_const(*batch))
                    ids.append(item.rowID);
                QHash<QUuid, std::shared_ptr<QHNote>> notes;
                try {
                    for (const auto &note :
                        context->fetch<QHNote>({ QHPredicate::in(QStringLiteral("id"), ids), {}, {} }))
                        notes.insert(note->id(), note);
                } catch (const QHModelError &) {
                }
                for (ColdItem &item : *batch) {
                    ++handled;
                    if (item.dataless) {
                        QHFileAvailability::startDownloading(item.url);
                        ++outcome.dataless;
                        continue;
                    }
                    const std::shared_ptr<QHNote> note = notes.value(item.rowID);
                    if (!item.reference || !note)
                        continue;
                    QHDocumentReference &reference = *item.reference;
                    const auto taken = takenIDs.constFind(reference.id);
                    if (taken != takenIDs.cend() && *taken != reference.fileURL) {
                        // Two files with one id: the later one gets an id of its own, as the
                        // engine's scan gives it, and is read again as it is now.
                        const QUuid repaired = engine->reassignSharedID(reference.fileURL, reference.id);
                        if (repaired == reference.id || takenIDs.contains(repaired))
                            continue;
                        try {
                            reference = engine->discoverDocumentReference(reference.fileURL);
                        } catch (const QHError &) {
                            continue;
                        }
                        reference.id = repaired;
                        item.parsed = QHNoteRowFill::parse(reference.fileURL, repaired, attachments, reference.snippet);
                    }
                    takenIDs.insert(reference.id, reference.fileURL);
                    if (item.rowID != reference.id)
                        renamedIDs.insert(item.rowID, reference.id);
                    note->setId(reference.id);
                    enrichNote(note, reference, item.parsed, *context, tagCache, true, &titleIndex);
                    references.append(reference);
                    ++outcome.enriched;
                }
                try {
                    context->save();
                    // One batch of rows held at a time; the tags stay for the next batch.
                    context->letGoOfSavedRows({ &QHTag::schemaMetadata() });
                } catch (const QHModelError &) {
                    // The batch stays skeleton rows; the live sync fills them as files change.
                }
                if (sinceReport.elapsed() >= progressInterval) {
                    report(handled, outcome.total, false);
                    sinceReport.restart();
                }
            }
            retargetLinks(*context, renamedIDs);
            report(handled, outcome.total, false);
            engine->seedReferences(references);
            flushPendingFrontmatterWrites();
            writeWidgetSnapshot();
            // Not on the main thread: saving the settings waits for the disk.
            if (outcome.dataless == 0)
                QHUserDefaults::standard().setBool(coldBuildCompleteKey, true);
            return outcome;
        },
        [this, engine, startMonitoring, done](const ColdOutcome &outcome) {
            const auto finish = [this, done] {
                endIndexBuild();
                if (done)
                    done();
            };
            if (outcome.noRows) {
                if (startMonitoring)
                    return startColdMonitoring(engine, QList<QHDocumentReference>(), nullptr, finish);
                return finish();
            }
            hideLaunchBanner();
            if (outcome.dataless > 0) {
                qCDebug(launchLog()).noquote()
                    << QStringLiteral("Phase 3: enriched %1 of %2; %3 dataless — downloads requested, streaming via "
                                      "live sync")
                           .arg(outcome.enriched)
                           .arg(outcome.total)
                           .arg(outcome.dataless);
            } else {
                qCDebug(launchLog()).noquote() << QStringLiteral("Phase 3: enriched %1 of %2 — cold build complete")
                                                      .arg(outcome.enriched)
                                                      .arg(outcome.total);
            }
            if (startMonitoring)
                return startColdMonitoring(engine, std::nullopt, nullptr, finish);
            finish();
        });
}

// ---- The starter note ----

QString AppDelegate::starterNoteText()
{
    return QStringLiteral("# Welcome to Quillhive\nStart typing here\u2026\n");
}

void AppDelegate::createStarterNote(const std::shared_ptr<QHSyncEngine> &engine, Done done)
{
    const QString root = engine->containerRootURL();
    if (root.isEmpty()) {
        qCWarning(launchLog()).noquote() << QStringLiteral("starter note: the collection has no folder — none written");
        if (done)
            done();
        return;
    }
    qhOffMain(
        this,
        [this, engine]() -> std::optional<QString> {
            // The next free name: an existing note is never replaced by the starter note.
            for (int number = 1; number <= 1000; ++number) {
                const QString title
                    = number == 1 ? QStringLiteral("Welcome") : QStringLiteral("Welcome %1").arg(number);
                const QString url = engine->documentURL(title, {});
                try {
                    if (!QHFileCreate::exclusively(QByteArray(), url))
                        continue;
                } catch (const QHError &error) {
                    qCWarning(launchLog()).noquote()
                        << QStringLiteral("starter note: cannot create %1: %2").arg(url, error.errorDescription());
                    return std::nullopt;
                }
                QHDocumentFile note;
                note.id = QUuid::createUuid();
                note.title = title;
                note.text = starterNoteText();
                note.fileURL = url;
                note.modifiedDate = QDateTime::currentDateTimeUtc();
                note.fileSize = note.text.toUtf8().size();
                try {
                    engine->writeDocument(note, url);
                } catch (const QHError &error) {
                    // The empty file reserved the name; it holds nothing of anyone's.
                    QFile::remove(url);
                    qCWarning(launchLog()).noquote()
                        << QStringLiteral("starter note: cannot write %1: %2").arg(url, error.errorDescription());
                    return std::nullopt;
                }
                // Indexed at once: the list, the sidebar's counts and the widgets show the note in
                // this session already, not from the next start on.
                try {
                    refreshIndexFromFiles(*engine, std::nullopt);
                } catch (const QHError &error) {
                    qCWarning(launchLog()).noquote()
                        << QStringLiteral("starter note: not indexed yet: %1").arg(error.errorDescription());
                } catch (const std::exception &error) {
                    qCWarning(launchLog()).noquote()
                        << QStringLiteral("starter note: not indexed yet: %1").arg(QString::fromUtf8(error.what()));
                }
                return url;
            }
            qCWarning(launchLog()).noquote() << QStringLiteral("starter note: no free name — none written");
            return std::nullopt;
        },
        [this, done](const std::optional<QString> &url) {
            if (url)
                QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
            if (url && !attachNoteToLaunchWindow(*url)) {
                if (QHDocumentController *controller = QHDocumentController::shared()) {
                    controller->openDocument(*url, true, launchOpenCompletion());
                }
            }
            if (done)
                done();
        });
}
