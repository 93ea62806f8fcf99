// The launch without the cloud collection: the choice between quitting and a local collection in
// the documents folder, the local folder's note opened without an engine when even that engine
// cannot be made, and the notice about notes whose metadata could not be fully restored.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Sync/QHHiddenDirReconciler.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// Carries a launch through on a single folder under the documents directory, whose path is worked
// out afresh wherever it is needed. The normal path registers that folder as the active
// collection, builds a sync engine on it, gathers its files in the background and may then reopen
// a note. When the engine throws, control drops to a plain directory listing that opens the newest
// note or writes a starter one. A flag marks the whole attempt and is lowered just before the
// launch's completion runs. The damaged-metadata notice stands apart and consumes a list of names
// that the index rebuild leaves behind.
QString fallbackFolder()
{
    return QDir(QHXdgFolders::documentsDirectory()).filePath(QStringLiteral("Quillhive"));
}

} // namespace

// The early exits lower the flag and call done themselves. On the full path both wait for the
// finish callback, long after this method has returned.
void AppDelegate::runLocalOnlyFallback(Done done)
{
    isPerformingLocalOnlyFallback = true;
    QHAlert alert;
    alert.messageText = QStringLiteral("Cloud Storage Not Available");
    alert.informativeText = QStringLiteral(
        "Quillhive uses cloud storage to sync your notes across your devices, but your cloud storage service "
        "isn\u2019t available right now.\n\nYou can quit and turn on your cloud storage service, or continue without "
        "cloud storage \u2014 your notes will be stored in a folder on this computer only. They won\u2019t sync, and "
        "they won\u2019t be backed up anywhere, so please keep your own backups (e.g. a backup tool or a copy "
        "elsewhere).");
    alert.buttons = { QStringLiteral("Continue Without Cloud Storage"), QStringLiteral("Quit") };
    // The result is the index of the pressed button, so 0 is the first one, which continues, and
    // every other value quits.
    if (alert.runModal() != 0) {
        // Quitting is queued rather than called directly, because quit has no effect while no
        // event loop is running; done therefore runs first.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        isPerformingLocalOnlyFallback = false;
        return done();
    }

    const QString folder = fallbackFolder();
    QDir().mkpath(folder);
    QHCollectionStore &collections = QHCollectionStore::shared();
    const QHCollectionRecord record = collections.registerCollection(QStringLiteral("Quillhive"), std::nullopt, folder,
        false, QHCollectionMode::quillhive, std::nullopt, false, true);
    // The record is made active and the container switched to it before the engine is built, so
    // both stay in force even when makeSyncEngine throws.
    collections.setActive(record.id);
    QHModelContainer::shared().switchToCollection(record.id);

    std::shared_ptr<QHSyncEngine> engine;
    try {
        engine = makeSyncEngine(record);
    } catch (const QHError &) {
        openFallbackFolderNote();
        isPerformingLocalOnlyFallback = false;
        return done();
    }
    syncEngine = engine;
    propagateSyncEngine(engine);
    removeAbandonedTemporaries(engine->containerRootURL());
    if (const QString root = engine->containerRootURL(); !root.isEmpty())
        QHHiddenDirReconciler::reconcile(root, false);
    QHQueryStore::shared().installDefaultQueries(true, false);
    // The first lambda holds the blocking work and touches only the engine; members of this object
    // are left to the second. Both capture the shared pointer, which keeps the engine alive until
    // they are done.
    qhOffMain(
        this,
        [engine] {
            try {
                engine->discoverDocuments();
            } catch (const QHError &) {
                // The engine keeps what it found; live sync brings the rest.
            }
            engine->startMonitoring();
            engine->waitForInitialGather();
        },
        [this, engine, done] {
            // Queued for a later turn of the event loop, so the hygiene run below is started
            // before changes are observed.
            QTimer::singleShot(0, this, [this, engine] { observeSyncChanges(engine); });
            runLaunchHygiene(engine, std::nullopt, [this, engine, done] {
                const auto finish = [this, done] {
                    isPerformingLocalOnlyFallback = false;
                    done();
                };
                // A deep link or a file given at launch already decides what to show, so the last
                // note is not reopened over it.
                if (shouldReopenLastDocument() && !launchedViaDeepLink && !launchedWithFileOpen)
                    return autoLoadMostRecentNote(engine, std::nullopt, finish);
                finish();
            });
        });
}

void AppDelegate::openFallbackFolderNote()
{
    const QString folder = fallbackFolder();
    QDir().mkpath(folder);
    const QDir dir(folder);
    if (!dir.exists())
        return createStarterNote();
    QStringList notes;
    // Only the top level is listed, hidden files included. The suffix is what follows the last
    // dot: "Plan.MD" counts, "Plan.md.bak" does not.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.suffix().toLower() == u"md")
            notes.append(entry.absoluteFilePath());
    }
    if (notes.isEmpty())
        return createStarterNote();
    newestModifiedFirst(notes);
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openDocument(notes.first(), true, launchOpenCompletion());
}

void AppDelegate::createStarterNote()
{
    const QString folder = fallbackFolder();
    QDir().mkpath(folder);
    // The text opens with a front matter block holding a fresh id and the creation time in UTC, so
    // the note carries its own identity from the start.
    const QByteArray text = (QStringLiteral("---\nid: ") + QHUuidText::canonical(QUuid::createUuid())
        + QStringLiteral("\ncreated: ") + QHInternetDateTime::format(QDateTime::currentDateTimeUtc())
        + QStringLiteral("\n---\n") + starterNoteText())
                                .toUtf8();
    // The next free name: a note already there is never replaced.
    QString url;
    // A false result moves on to the next number, while an error ends the search at once. With
    // Welcome.md and Welcome 2.md present, the third round creates Welcome 3.md; numbering stops
    // at 1000.
    for (int number = 1; number <= 1000 && url.isEmpty(); ++number) {
        const QString candidate = QDir(folder).filePath(
            number == 1 ? QStringLiteral("Welcome.md") : QStringLiteral("Welcome %1.md").arg(number));
        try {
            if (QHFileCreate::exclusively(text, candidate))
                url = candidate;
        } catch (const QHError &error) {
            qCWarning(launchLog()).noquote()
                << QStringLiteral("starter note: cannot create %1: %2").arg(candidate, error.errorDescription());
            break;
        }
    }
    // Without a file the open fails, and the launch's completion opens an untitled note instead.
    if (QHDocumentController *controller = QHDocumentController::shared())
        controller->openDocument(
            url.isEmpty() ? QDir(folder).filePath(QStringLiteral("Welcome.md")) : url, true, launchOpenCompletion());
}

// ---- The notice about damaged metadata ----

QString AppDelegate::metadataRecoveryText(const QStringList &names)
{
    const qsizetype count = names.size();
    QString text = QString::number(count) + QStringLiteral(" note") + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" had corrupted metadata and could not be fully recovered. New identifiers have been "
                         "assigned. Note text is intact.");
    QStringList lines;
    // At most eight names are listed and the rest are counted: 11 names give eight bullets and
    // "and 3 more", while exactly 8 give no such line.
    for (const QString &name : names.mid(0, 8))
        lines.append(QStringLiteral("\u2022 ") + name);
    text += QStringLiteral("\n\n") + lines.join(u'\n');
    if (count > 8)
        text += QStringLiteral("\n\u2026 and %1 more").arg(count - 8);
    return text;
}

void AppDelegate::showMetadataRecoveryNotice()
{
    // Taking the list empties the member before anything is shown, so the same names are not
    // announced twice, even if this is called again while the alert is open.
    const QStringList names = std::exchange(quarantinedNoteNames, {});
    if (names.isEmpty())
        return;
    QHAlert alert;
    alert.messageText = QStringLiteral("Note Metadata Recovery");
    alert.informativeText = metadataRecoveryText(names);
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("OK") };
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    QWidget *window = access ? access->sheetParent() : nullptr;
    if (!window) {
        alert.runModal();
        return;
    }
    // This box takes only the two texts from the alert; its icon and button are set here again, so
    // a change to the alert's style or buttons must be repeated.
    auto *box = new QMessageBox(QMessageBox::Warning, alert.messageText, alert.informativeText, QMessageBox::Ok);
    QHAlert::present(box, window);
}
