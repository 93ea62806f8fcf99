// The cold index build: one bare row per note file from its name at once, so the list shows them,
// then the index rebuilt from the files (read and parsed on a pool, written by one thread into a
// new store file that takes the store's place when complete), the engine seeded by its scan. The
// main thread only shows the progress, at most twice a second.

#include "AppDelegate.h"
#include "AppDelegateLaunchBanner.h"

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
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
#include <QTimeZone>
#include <QTimer>

#include <utility>

namespace {

const QString coldBuildCompleteKey = QStringLiteral("qhColdBuildComplete");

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

struct ColdOutcome {
    bool noRows = false;
    bool failed = false;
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
            // The list is let go of on the pool: freeing thousands of paths would hold up the
            // main thread's events.
            const qsizetype count = files.size();
            const auto insert = [this, files, count, target, done] {
                qhOffMain(
                    this, [this, files] { insertSkeletonRows(files); },
                    [count, target, done] {
                        QHNotificationCenter::defaultCenter().post(qhCacheRebuilt);
                        qCDebug(launchLog()).noquote()
                            << QStringLiteral("Phase 1: built %1 skeleton rows from filenames").arg(count);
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
    // Progress the writer reports to the main thread: rows handled so far and rows fetched.
    const QPointer<AppDelegate> self(this);
    // The list is told only when its store has new rows: a build in a file of its own has none
    // before it takes the store's place.
    const auto report = [self](qsizetype handled, qsizetype total, bool showBanner, bool announce = true) {
        QMetaObject::invokeMethod(
            self,
            [self, handled, total, showBanner, announce] {
                if (!self)
                    return;
                if (showBanner) {
                    self->showLaunchBanner(total);
                    return;
                }
                if (announce)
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
        [this, engine, report] {
            ColdOutcome outcome;
            QList<QStringList> rows;
            try {
                rows = QHModelContainer::shared().newContext()->query(QStringLiteral("SELECT fileURL FROM notes"));
            } catch (const QHModelError &) {
                rows.clear();
            }
            if (rows.isEmpty()) {
                outcome.noRows = true;
                QHUserDefaults::standard().setBool(coldBuildCompleteKey, true);
                return outcome;
            }
            report(0, rows.size(), true);
            // Files not downloaded yet are asked for and not waited for: the live sync fills
            // their rows when they arrive, and the next launch builds cold again.
            for (const QStringList &row : std::as_const(rows)) {
                const QString url = row.value(0);
                if (!url.isEmpty() && !QHFileAvailability::isSafeToReadNow(url)) {
                    QHFileAvailability::startDownloading(url);
                    ++outcome.dataless;
                }
            }
            // The rows are made from the files in a new store file that takes the store's place
            // when complete (the list shows the skeleton rows until then); the engine is seeded
            // with what its scan read.
            RebuildOptions options;
            options.writeBackTaskIDs = true;
            QElapsedTimer sinceReport;
            sinceReport.start();
            options.progress = [&](qsizetype handled, qsizetype total) {
                if (sinceReport.elapsed() < progressInterval)
                    return;
                report(handled, total, false, false);
                sinceReport.restart();
            };
            try {
                const auto [indexed, skipped] = rebuildCache(*engine, options);
                outcome.total = indexed + skipped.size();
                outcome.enriched = indexed;
            } catch (const QHError &error) {
                qCWarning(launchLog()).noquote()
                    << QStringLiteral("Phase 2: the index could not be built (%1)").arg(error.errorDescription());
                outcome.failed = true;
            }
            report(outcome.enriched, outcome.total, false);
            flushPendingFrontmatterWrites();
            // Not on the main thread: saving the settings waits for the disk.
            if (!outcome.failed && outcome.dataless == 0)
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
