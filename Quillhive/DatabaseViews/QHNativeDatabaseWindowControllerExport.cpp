// The Export toolbar item: the shown view written as a CSV file the user names.

#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"

#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/DatabaseViews/QHDatabaseCSVExport.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewFetch.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/Widgets/QHAlertSheet.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The function-local static is built on the first call, so setSavePanelPresenter may run at any
// time. While the function is empty, presentCSVSavePanel opens the real file dialog.
QHNativeDatabaseWindowController::SavePanelPresenter &savePanelPresenter()
{
    static QHNativeDatabaseWindowController::SavePanelPresenter presenter;
    return presenter;
}

// The CSV of a notes view, or the sentence of the failed fetch.
struct NotesExport {
    // Exactly one way to tell the outcomes apart: no csv means the fetch failed and error holds
    // the sentence to show; a view without rows still has a csv.
    std::optional<QString> csv;
    QString error;
};

} // namespace

void QHNativeDatabaseWindowController::setSavePanelPresenter(SavePanelPresenter presenter)
{
    savePanelPresenter() = std::move(presenter);
}

void QHNativeDatabaseWindowController::exportCSV()
{
    if (!m_contentVC->currentView)
        return;
    // Taken as a copy, because the fetch below runs on another thread while the window may go on
    // to show or edit another view.
    const QHDatabaseView view = *m_contentVC->currentView;
    // Outline rows need no fetch: the result the table holds is written as it is. Before the first
    // result there is nothing to export and the call ends without a message.
    if (view.source == QHItemSource::bikeRows) {
        if (!m_contentVC->lastItemResult)
            return;
        presentCSVSavePanel(QHDatabaseCSVExport::csvForItems(*m_contentVC->lastItemResult, view), view.name);
        return;
    }
    const std::shared_ptr<QHModelStore> store = m_contentVC->indexStore();
    const QString locale = QLocale().name();
    // The window can be gone by the time the fetch answers, so the completion goes through a
    // guarded pointer.
    const QPointer<QHNativeDatabaseWindowController> self(this);
    qhOffMain(
        this,
        [view, store, locale] {
            NotesExport result;
            std::optional<QList<QHDatabaseGroup>> groups = QHDatabaseViewFetch::tryRun(view, store, &result.error);
            if (!groups)
                return result;
            const QHDateFormatter dates = QHDateFormatter::withStyles(
                QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, locale);
            const QHDatabaseCSVExport::NotesContext context { dates, QHQueryExecutor::Moment::current(),
                QHMultiSelectValue::multiSelectPropertyNames() };
            result.csv = QHDatabaseCSVExport::csvForNotes(*groups, view, context);
            return result;
        },
        [self, name = view.name](NotesExport result) {
            if (!self)
                return;
            if (!result.csv) {
                // A header alone would pass for an empty view: nothing is written.
                QHAlert alert;
                alert.style = QHAlert::Style::warning;
                alert.messageText = result.error;
                qhBeginAlertSheet(alert, self);
                return;
            }
            self->presentCSVSavePanel(*result.csv, name);
        });
}

void QHNativeDatabaseWindowController::presentCSVSavePanel(const QString &csv, const QString &viewName)
{
    const QString suggested = viewName + QStringLiteral(".csv");
    std::optional<QString> path;
    if (savePanelPresenter()) {
        path = savePanelPresenter()(suggested);
    } else {
        // The dialog starts in the documents folder, or in the home folder on a system that names
        // none.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        const QString chosen = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export as CSV"), QDir(folder).filePath(suggested), QStringLiteral("CSV files (*.csv)"));
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (!path || path->isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place of the target at commit, so a
    // failure half-way leaves an existing file of that name as it was.
    QSaveFile file(*path);
    const QByteArray bytes = csv.toUtf8();
    // The steps are chained so that each runs only after the one before succeeded. A short write
    // counts as a failure, hence the comparison with the full byte count, and commit is then not
    // reached.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written)
        return;
    // Read before cancelWriting, which on an open file sets an error text of its own and would
    // hide the real reason.
    const QString reason = file.errorString();
    file.cancelWriting();
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("The CSV file couldn't be written.");
    alert.informativeText = reason;
    qhBeginAlertSheet(alert, this);
}
