// Importing an unzipped Capacities export: notes the library has already are left out by title,
// daily notes are matched by day against the library's, and the user decides what happens to the
// days that have one already.

#include "Quillhive/Import/QHImportFlows.h"

#include "QHPlatform/QHOffMain.h"

#include <QtConcurrent/QtConcurrentRun>

// Takes an unzipped export from folder choice to report: a scan off the main thread, a plan made
// from it, questions to the user, then the import. Setting m_running blocks other import commands,
// so each path that stops after it must reach end(), or finish() once the import has reported. The
// scan's callback settles the conflict mode first, because the daily count and the confirmation
// text depend on it. Nothing is handed to the importer until the confirmation is accepted.
void QHImportFlows::importFromCapacities()
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    if (!services || !canImport(QHImportServices::Kind::capacities))
        return;
    m_running = true;
    const QStringList chosen = runPanel({ QStringLiteral("Select the unzipped Capacities export folder (the one "
                                                         "containing DailyNotes, AtomicNotes, etc.).") });
    if (chosen.isEmpty())
        return end();
    const QString folder = chosen.first();
    showImportProgress(QStringLiteral("Scanning export…"));
    qhOffMain(
        this, [services, folder] { return services->scanCapacities(folder); },
        [this, services](const QHCapacitiesScan &scan) {
            // The sheet goes before any alert or question is shown; a second one opens for the
            // import itself.
            hideImportProgress();
            if (scan.entries.isEmpty()) {
                showAlert(QStringLiteral("No Importable Files Found"),
                    QStringLiteral("The selected folder contained no importable Capacities notes."));
                return end();
            }
            const QHImportTexts::CapacitiesPlan plan = QHImportTexts::capacitiesPlan(
                scan, [&services](const std::optional<QString> &date) { return services->capacitiesDailyDay(date); });
            if (plan.dailyEntries.isEmpty() && plan.newNotes.isEmpty()) {
                showAlert(QStringLiteral("No New Notes to Import"),
                    QStringLiteral("All %1 already exist in Quillhive.")
                        .arg(QHImportTexts::counted(plan.alreadyInLibrary, QStringLiteral("note"))));
                return end();
            }
            // Append stands when no day conflicts, as the question is then not asked.
            QHDailyConflictMode mode = QHDailyConflictMode::append;
            int skipped = 0;
            if (plan.conflicts > 0) {
                // The cases follow the button order of capacitiesConflictAlert. Cancel, or any
                // other value, stops the whole import.
                switch (QHImportTexts::capacitiesConflictAlert(plan.conflicts).runModal()) {
                case 0:
                    break;
                case 1:
                    mode = QHDailyConflictMode::overwrite;
                    break;
                case 2:
                    mode = QHDailyConflictMode::skip;
                    skipped = plan.conflicts;
                    break;
                default:
                    return end();
                }
            }
            // Of 10 daily entries with 3 conflicts and 2 in the Trash, 8 remain for append or
            // overwrite and 5 for skip. Entries whose day can't be told are in neither count and
            // so stay included.
            const int daily = int(plan.dailyEntries.size()) - skipped - plan.trashed;
            if (plan.newNotes.isEmpty() && daily <= 0) {
                showAlert(QStringLiteral("No New Notes to Import"),
                    QStringLiteral("Every note in this export is already in Quillhive, and every daily note is "
                                   "skipped."));
                return end();
            }
            const std::optional<bool> collapse = confirm(QStringLiteral("Import from Capacities?"),
                QHImportTexts::capacitiesConfirmationText(
                    plan, skipped, daily, scan.usedImageCount, int(scan.imageCandidates.size())),
                QStringLiteral("Collapse Markdown paragraph breaks (recommended)"), true, false);
            // No value means the import was declined; a value of false is an accepted import with
            // the box unticked.
            if (!collapse)
                return end();
            showImportProgress(QStringLiteral("Importing from Capacities…"));
            // Copied out because the completion callback keeps the number, while the plan is local
            // to this callback.
            const int alreadyInLibrary = plan.alreadyInLibrary;
            QPointer<QHImportFlows> self(this);
            if (!withContext([&](const std::shared_ptr<QHImportContext> &context) {
                    // Conflicting and trashed daily entries are passed along too, together with
                    // the mode and the day sets. The callbacks hold a guarded pointer, since the
                    // flows may be gone when they run, and the last one also holds the context.
                    services->importCapacities(
                        plan.newNotes + plan.dailyEntries, scan.imageCandidates, mode, scan.existingDailyNotes,
                        scan.trashedDailyDays, *collapse, *context,
                        [self](int current, int total) {
                            if (self)
                                self->updateImportProgress(current, total);
                        },
                        [self, context, alreadyInLibrary](const QHCapacitiesImportResult &result) {
                            if (self)
                                self->finish(QHImportTexts::capacitiesReport(result, alreadyInLibrary));
                        });
                }))
                end();
        });
}
