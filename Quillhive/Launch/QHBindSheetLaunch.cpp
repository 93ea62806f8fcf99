/*
 * Connects the bind sheet controller to the application through static hooks: a path prompt, a
 * reveal action, a writer for DOCX and one for PDF beside the EPUB writer, and a maker through
 * which the task windows create the sheet. A writer gets a Job from the controller and leaves the
 * finished manuscript at job.path. Registration binds nothing itself; the lambdas run later, so it
 * has to come before a sheet is used.
 */
#include "QHBindSheetLaunch.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Bind/QHBindPDFRenderer.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHFileManager.h"
#include "Quillhive/Bind/QHBindEPUBWriter.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"

#include <QApplication>
#include <QFileDialog>

void registerBindSheet()
{
    QHBindSheetViewController::Services &services = QHBindSheetViewController::services();
    services.askForPath
        = [](const QString &title, const QString &name, const QString &filter) -> std::optional<QString> {
        // Looked up on each call, so a delegate or hook set after registration still counts.
        AppDelegate *delegate = AppDelegate::instance();
        // The hook's answer is returned as it is, and the file dialog is then not shown.
        if (delegate && delegate->askForExportArchive)
            return delegate->askForExportArchive(title, QString(), name);
        const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, name, filter);
        // A cancelled dialog gives an empty string, which must not pass for a path.
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    services.reveal = [](const QString &path) { QHFileManager::showItems({ path }); };
    QHBindEPUBWriter::registerWriter();
    QHBindSheetViewController::setFormatWriter(
        QHBindSheetViewController::BindFormat::docx, [](const QHBindSheetViewController::Job &job) {
            QHBindDOCXBuilder::Input input;
            input.notes = job.notes;
            input.spec = job.spec;
            input.tagName = job.sourceName;
            input.author = job.author;
            input.date = QDateTime::currentDateTimeUtc();
            // An empty root leaves the input's field at its default instead of assigning an empty
            // path.
            if (!job.collectionRoot.isEmpty())
                input.collectionRoot = job.collectionRoot;
            input.allowsRemotePictures = job.showExternalImages;
            input.mermaidRenders = job.renders;
            QHBindDOCXBuilder::buildDOCX(input, job.path);
        });
    // The PDF replaces the chosen file only once it is complete.
    QHBindSheetViewController::setFormatWriter(
        QHBindSheetViewController::BindFormat::pdf, [](const QHBindSheetViewController::Job &job) {
            const QByteArray pdf = QHBindPDFRenderer::renderPDF(job.html, job.spec,
                { job.collectionRoot.isEmpty() ? std::nullopt : std::optional<QString>(job.collectionRoot),
                    job.showExternalImages });
            QHFileWrite::atomically(pdf, job.path);
        });
    QHTaskWindows::setBindSheetMaker([](const std::optional<QString> &initialTag) -> QWidget * {
        // Created without a parent, so ownership falls to whoever calls the maker.
        return new QHBindSheetViewController(initialTag);
    });
}
