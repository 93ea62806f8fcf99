// The application delegate's export, rebuild and catch-up commands: exports of collections on
// demand and on schedule, the periodic checks, the index rebuild command and the notice of files
// that do not belong in the collection folder.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Export/QHCollectionExporter.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Launch/QHScheduledExport.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "Quillhive/Launch/QHUpdateManager.h"

namespace {

// Carries out the export, rebuild and foreign-file commands, keeping dialogs, settings and state
// on the main thread and sending long file work through qhOffMain. Exports on demand ask for a
// destination and run under a progress sheet; scheduled ones pass from runPeriodicChecks through a
// due check to runScheduledExport, which works silently and blocks only when the application is
// quitting. scheduledExportInProgress keeps scheduled exports from overlapping. The index rebuild
// passes two refusals and a confirmation before it builds a skeleton and then enriches it. These
// options are shared by every export here.
const QHExportOptions exportEverything(true, true);

// Copies names and paths out of the store on the calling thread, so that the export work does not
// have to reach into the store from the pool.
QList<QHCollectionExporter::Collection> registeredCollections()
{
    QList<QHCollectionExporter::Collection> list;
    for (const QHCollectionRecord &record : QHCollectionStore::shared().collections())
        list.append({ record.name, record.path });
    return list;
}

// Prefers the active window and falls back to the first visible top-level one, as when another
// application is in front. Null when nothing is visible.
QWidget *exportParentWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Gives the chosen path, or nothing when the dialog was cancelled. The message has no line of its
// own in a file dialog and is shown as its tooltip.
std::optional<QString> askWithFileDialog(const QString &title, const QString &message, const QString &name)
{
    QFileDialog dialog(exportParentWindow(), title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Save As:"));
    dialog.setNameFilter(QStringLiteral("ZIP archive (*.zip)"));
    // Added when the user types a name without a suffix: "notes" becomes "notes.zip".
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    dialog.selectFile(name + QStringLiteral(".zip"));
    dialog.setToolTip(message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// Runs the export off the main thread under a progress sheet without buttons, then says how it
// went. `work` gets the progress handler.
void runExportUnderSheet(QObject *context,
    std::function<void(const QHCollectionExporter::ProgressHandler &)> work, const QString &destination,
    const QString &successText)
{
    QWidget *parent = exportParentWindow();
    if (!parent)
        return;
    auto *sheet = new QMessageBox(parent);
    sheet->setText(QStringLiteral("Exporting\u2026"));
    sheet->setInformativeText(QStringLiteral("Preparing export archive\u2026"));
    sheet->setStandardButtons(QMessageBox::NoButton);
    sheet->setWindowModality(Qt::WindowModal);
    // open shows the sheet and returns at once, so the export below can start while it is up.
    sheet->open();
    // The sheet belongs to its parent window and is destroyed with it, possibly while the export
    // still runs. The guard turns null then, and both later uses test it.
    const QPointer<QMessageBox> guarded(sheet);
    const QHCollectionExporter::ProgressHandler progress = [guarded](const QHExportProgress &report) {
        // The export reports from a pool thread, and widgets may be touched only on the main
        // thread, so each report is queued there. The guard is tested inside the queued call,
        // because the sheet can go away between the report and its turn.
        QMetaObject::invokeMethod(
            qApp,
            [guarded, report] {
                if (guarded)
                    guarded->setInformativeText(QStringLiteral("Exporting %1 of %2 files\u2026")
                                                    .arg(report.filesProcessed)
                                                    .arg(report.totalFiles));
            },
            Qt::QueuedConnection);
    };
    // The work's outcome comes back as a value: nothing for success, otherwise the text to show.
    // The errors are caught on the pool thread, where they are thrown.
    qhOffMain(
        context,
        [work, progress]() -> std::optional<QString> {
            try {
                work(progress);
                return std::nullopt;
            } catch (const QHError &error) {
                return error.errorDescription();
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
        },
        [guarded, destination, successText](const std::optional<QString> &failure) {
            // The sheet goes first, so that the alert that follows does not appear while a
            // window-modal sheet without buttons still covers the window.
            if (guarded) {
                guarded->hide();
                guarded->deleteLater();
            }
            if (failure) {
                QHAlert alert;
                alert.messageText = *failure;
                alert.style = QHAlert::Style::warning;
                alert.runModal();
                return;
            }
            QHAlert alert;
            alert.messageText = QStringLiteral("Export Complete");
            alert.informativeText = successText;
            alert.buttons = { QStringLiteral("OK"), QStringLiteral("Show in File Manager") };
            // runModal gives the index of the chosen button: 0 is OK, 1 is Show in File Manager.
            if (alert.runModal() == 1)
                QHFileManager::showItems({ destination });
        });
}

} // namespace

// ---- Exports on demand ----

std::optional<QString> AppDelegate::askForArchive(const QString &title, const QString &message, const QString &name)
{
    // askForExportArchive, when set, answers in place of the file dialog. It too returns nothing
    // to call the export off.
    return askForExportArchive ? askForExportArchive(title, message, name) : askWithFileDialog(title, message, name);
}

void AppDelegate::exportCollectionCommand()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    const std::optional<QString> destination = askForArchive(QStringLiteral("Export Collection"),
        QStringLiteral("Export your collection as a portable zip archive of clean markdown files."),
        QHCollectionExporter::defaultExportName(active ? std::optional<QString>(active->name) : std::nullopt));
    if (!destination)
        return;
    // Read now and captured by value, so a collection switch during the export does not change
    // which folder is being archived.
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    const QString target = *destination;
    runExportUnderSheet(
        this,
        [folder, target](const QHCollectionExporter::ProgressHandler &progress) {
            QHCollectionExporter::exportCollection(folder, target, exportEverything, progress);
        },
        target, QStringLiteral("Collection exported to ") + QFileInfo(target).fileName());
}

void AppDelegate::exportAllCollectionsCommand()
{
    // One copy of the list serves the count in the question, the export and the closing text, so
    // the three agree even if a collection is added meanwhile.
    const QList<QHCollectionExporter::Collection> collections = registeredCollections();
    if (collections.isEmpty()) {
        QHAlert alert;
        alert.messageText = QStringLiteral("No Collections");
        alert.informativeText = QStringLiteral("There are no collections to export.");
        alert.runModal();
        return;
    }
    const std::optional<QString> destination = askForArchive(QStringLiteral("Export All Collections"),
        QStringLiteral("Export all %1 collections as a single zip archive.").arg(collections.size()),
        QHCollectionExporter::defaultExportName(std::nullopt));
    if (!destination)
        return;
    const QString target = *destination;
    // A single collection is exported just as exportCollectionCommand would do it, though it is
    // taken from the list and need not be the active one.
    if (collections.size() == 1) {
        const QString folder = collections.first().folder;
        runExportUnderSheet(
            this,
            [folder, target](const QHCollectionExporter::ProgressHandler &progress) {
                QHCollectionExporter::exportCollection(folder, target, exportEverything, progress);
            },
            target, QStringLiteral("Collection exported to ") + QFileInfo(target).fileName());
        return;
    }
    runExportUnderSheet(
        this,
        [collections, target](const QHCollectionExporter::ProgressHandler &progress) {
            QHCollectionExporter::exportAllCollections(collections, target, exportEverything, progress);
        },
        target, QStringLiteral("%1 collections exported to ").arg(collections.size()) + QFileInfo(target).fileName());
}

// ---- Exports on schedule ----

void AppDelegate::runPeriodicChecks(const QString &reason)
{
    // Until the launch sync is over the call is dropped and nothing is remembered; a later
    // periodic call asks again.
    if (!launchSyncHasFinished)
        return;
    qCDebug(launchLog()).noquote() << QStringLiteral("[QHChecks] ") + reason
            + QStringLiteral(": asking the Scheduled Export and the update look");
    checkScheduledExportDue();
    if (QHUpdateManager *manager = QHUpdateManager::current())
        manager->lookWhileOpen();
}

void AppDelegate::checkScheduledExportDue(const QDateTime &now)
{
    QHEditorSettings &settings = QHEditorSettings::shared();
    // The decision rests on this snapshot and on `now`, with the time of the last success and the
    // time of the last attempt passed separately.
    const QHScheduledExport::DueCheck check { settings.scheduledExportEnabled(), settings.exportFrequency(),
        scheduledExportInProgress, settings.lastScheduledExportDate(), lastScheduledExportAttempt };
    if (QHScheduledExport::decide(check, now) != QHScheduledExport::Decision::due)
        return;
    // Noted before the folder is looked at, so a missing folder counts as an attempt too and the
    // next check does not start over at once.
    lastScheduledExportAttempt = now;
    const std::optional<QString> folder = settings.exportDestinationPath();
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) {
        qInfo().noquote() << QStringLiteral(
            "[QHExport] Scheduled export due, but the export folder can't be found \u2014 the next try is tomorrow");
        return;
    }
    runScheduledExport(*folder, false);
}

// Used both by the due check and at quitting. The guard comes before the `quitting` branch, so a
// quit does not start a second archive beside one still being written.
void AppDelegate::runScheduledExport(const QString &folder, bool quitting)
{
    if (scheduledExportInProgress) {
        qInfo().noquote() << QStringLiteral("[QHExport] Scheduled export already running \u2014 not starting another");
        return;
    }
    QHEditorSettings &settings = QHEditorSettings::shared();
    // The name is made once from the current time and then shared, so that perform and the work
    // closure mean the same file.
    const QString name = QHScheduledExport::archiveName(QDateTime::currentDateTime());
    const QString archive = QDir(folder).filePath(name);
    const qint64 retention = settings.exportRetentionCount();
    const QList<QHCollectionExporter::Collection> collections = registeredCollections();
    const QString active = QHCollectionPath::activeDocumentsDirectory();
    // Needs both the setting and more than one collection. With the setting on and three
    // registered, all three go into the archive; with one registered, the active folder is
    // exported.
    const bool all = settings.exportAllCollections() && collections.size() > 1;
    const std::function<void()> work = [all, collections, active, archive] {
        if (all)
            QHCollectionExporter::exportAllCollections(collections, archive, exportEverything);
        else
            QHCollectionExporter::exportCollection(active, archive, exportEverything);
    };
    // Runs on the calling thread and returns only when the export has ended, because a pool job
    // could be cut off by the end of the process.
    if (quitting) {
        if (QHScheduledExport::perform(folder, name, retention, work))
            settings.setLastScheduledExportDate(QDateTime::currentDateTime());
        return;
    }
    // Set only for the pool run; the direct run above holds its thread until it is through.
    scheduledExportInProgress = true;
    qhOffMain(
        this, [folder, name, retention, work] { return QHScheduledExport::perform(folder, name, retention, work); },
        [this](bool succeeded) {
            // Only a success moves the date of the last export. After a failure the old date
            // stands, and the due check still has the attempt to go by.
            if (succeeded)
                QHEditorSettings::shared().setLastScheduledExportDate(QDateTime::currentDateTime());
            // Cleared after a failure as well, or no scheduled export could start again in this
            // session.
            scheduledExportInProgress = false;
        });
}

// ---- The index rebuild ----

void AppDelegate::rebuildCacheCommand()
{
    pipeLog(QStringLiteral("rebuildCacheAction"), QStringLiteral("rebuildCacheAction invoked"));
    // Both refusals come before the confirmation, so the user is not asked to approve a rebuild
    // that would then be turned down.
    if (indexBuildInProgress) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Rebuild in Progress");
        alert.informativeText = QStringLiteral("Quillhive is already building the note index. Please wait for it to finish.");
        alert.buttons = { QStringLiteral("OK") };
        alert.runModal();
        return;
    }
    if (syncEngine && syncEngine->status().kind == QHSyncEngine::SyncStatus::Kind::syncing) {
        pipeError(QStringLiteral("rebuildCacheAction BLOCKED"),
            QStringLiteral("engine=.syncing \u2192 'Sync in Progress' alert, NO rebuild"));
        QHAlert alert;
        alert.messageText = QStringLiteral("Sync in Progress");
        alert.informativeText = QStringLiteral("Quillhive is still syncing your notes. Rebuilding the index now could "
                                               "cause deleted notes to reappear. Please wait for sync to finish and try "
                                               "again.");
        alert.buttons = { QStringLiteral("OK") };
        alert.runModal();
        return;
    }
    QHAlert confirm;
    confirm.messageText = QStringLiteral("Rebuild Note Index?");
    confirm.informativeText = QStringLiteral("Rebuilds the local index from your note files. Your notes are not affected. "
                                             "Only use this if notes are missing from the list.");
    confirm.style = QHAlert::Style::critical;
    confirm.buttons = { QStringLiteral("Rebuild"), QStringLiteral("Cancel") };
    pipeLog(QStringLiteral("rebuildCacheAction"), QStringLiteral("not syncing \u2192 showing 'Rebuild Note Index?' confirm"));
    // Button 0 is Rebuild. Any other answer leaves the index untouched, as nothing has been
    // changed up to here.
    if (confirm.runModal() != 0) {
        pipeLog(QStringLiteral("rebuildCacheAction"), QStringLiteral("user CANCELLED confirm"));
        return;
    }
    pipeLog(QStringLiteral("rebuildCacheAction"), QStringLiteral("CONFIRMED \u2192 wipe cache + rebuild skeleton + enrich"));
    // The running engine is preferred. Without one, an engine is made on the active folder for
    // this rebuild alone, and the closures below keep it alive through both phases.
    std::shared_ptr<QHSyncEngine> engine = syncEngine;
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    if (!engine && !folder.isEmpty())
        engine = std::make_shared<QHSyncEngine>(folder);
    if (!engine) {
        QHAlert failed;
        failed.messageText = QStringLiteral("Rebuild Failed");
        failed.informativeText = QStringLiteral("Could not rebuild the index: no collection folder is open.");
        failed.style = QHAlert::Style::critical;
        failed.buttons = { QStringLiteral("OK") };
        failed.runModal();
        return;
    }
    // Marked incomplete before the build begins, so a build that is cut short does not pass for a
    // finished one.
    QHUserDefaults::standard().setBool(QStringLiteral("qhColdBuildComplete"), false);
    // Enriching starts on a later turn of the event loop, after the skeleton's callback has
    // returned, and it starts whatever that callback was given.
    buildColdSkeleton(engine, [this, engine](const std::optional<QString> &) {
        QTimer::singleShot(0, this, [this, engine] { enrichColdIndex(engine, false); });
    });
}

// ---- Commands ----

void AppDelegate::registerCollectionCommands(QObject *commands)
{
    // Wraps a command so that it runs after the action's handler has returned. These commands open
    // modal dialogs, which would otherwise run their event loop inside the handler. The timer is
    // bound to the delegate, so a pending command is dropped if the delegate is destroyed.
    const auto later = [this](void (AppDelegate::*command)()) {
        return QHCommandRouter::Handler { [this, command](QAction *) {
                                             QTimer::singleShot(0, this, [this, command] { (this->*command)(); });
                                         },
            {} };
    };
    // Commands that may open a dialog are put off by a zero timer; the search reindex and the new
    // note run directly. The second function of a handler is left empty except for the move to
    // Documents, which supplies canMoveDefaultCollectionToDocuments.
    QHCommandRouter::registerHandlers(commands,
        {
            { QStringLiteral("exportCollectionAction:"), later(&AppDelegate::exportCollectionCommand) },
            { QStringLiteral("exportAllCollectionsAction:"), later(&AppDelegate::exportAllCollectionsCommand) },
            { QStringLiteral("rebuildCacheAction"), later(&AppDelegate::rebuildCacheCommand) },
            { QStringLiteral("reindexSpotlightAction"),
                { [this](QAction *) { reindexSearchIndexInBackground(); }, {} } },
            // Reached only when no window in front makes the note itself.
            { QStringLiteral("newNote:"), { [this](QAction *) { newNote(); }, {} } },
            { QStringLiteral("moveDefaultCollectionToDocuments:"),
                { [this](QAction *) { QTimer::singleShot(0, this, [this] { moveDefaultCollectionToDocuments(); }); },
                    [](QAction *) { return canMoveDefaultCollectionToDocuments(); } } },
        });
}

// ---- Files that do not belong ----

void AppDelegate::checkForeignFiles(const QString &root)
{
    // The settings are read and written here; only the walk and the file reads leave the thread.
    const QSet<QString> ignored = QHForeignFiles::ignored();
    // The scan gets its own copy of the ignored set and only returns a result, so the settings are
    // not touched from the pool.
    qhOffMain(
        this, [root, ignored] { return QHForeignFiles::scan(root, ignored); },
        [this](const QHForeignFiles::Scan &scan) {
            // Written back only when the set became smaller, which spares the settings a write
            // after an ordinary scan.
            if (scan.ignoredSetShrank)
                QHForeignFiles::saveIgnored(scan.stillIgnored);
            if (scan.files.isEmpty())
                return;
            // The alert waits one second and takes its own copy of the list, because `scan` does
            // not outlive this callback.
            QTimer::singleShot(1000, this, [this, files = scan.files] { showUnrecognisedFilesAlert(files); });
        });
}

void AppDelegate::showUnrecognisedFilesAlert(const QList<QHForeignFiles::File> &files)
{
    // Splits the files by whether they can be imported. The two lists decide which buttons mean
    // what, and importing treats them differently.
    QList<QHForeignFiles::File> importable, others;
    for (const QHForeignFiles::File &file : files)
        (file.isImportable ? importable : others).append(file);
    QHAlert alert;
    alert.messageText = QStringLiteral("Unrecognised Files Found");
    alert.informativeText = QHForeignFiles::alertText(files);
    alert.style = QHAlert::Style::warning;
    alert.buttons = QHForeignFiles::alertButtons(files);
    const int choice = alert.runModal();
    // The position of the ignore button depends on whether an import button stands before it: with
    // importable files, 0 imports and 1 ignores; without them, 0 ignores. This must match the
    // order that alertButtons gives.
    const int ignoreAll = importable.isEmpty() ? 0 : 1;
    if (!importable.isEmpty() && choice == 0) {
        // Choosing import also settles the files that cannot be imported: they join the ignored
        // set.
        QHForeignFiles::ignore(others);
        QStringList paths;
        for (const QHForeignFiles::File &file : std::as_const(importable))
            paths.append(file.path);
        if (importForeignTextFiles)
            importForeignTextFiles(paths);
        // Importable files are ignored once they have been handed over, so the next scan does not
        // report the originals again.
        QHForeignFiles::ignore(importable);
    } else if (choice == ignoreAll) {
        // Ignores both groups. Any other answer changes nothing, and a later scan can report the
        // same files again.
        QHForeignFiles::ignore(files);
    }
}
