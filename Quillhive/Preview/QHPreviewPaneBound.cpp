// The shown page bound as a one-note manuscript and written as PDF, Word or EPUB: the save panel
// with its style row, the manuscript style and the note of a single-note export, its diagrams
// drawn first, and the manuscript engine's writers run off the main thread.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Bind/QHBindCSSGenerator.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Export/QHNoteExportText.h"
#include "QHCore/Outlines/QHBikedPackage.h"
#include "QHCore/Rendering/QHMermaidSharing.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>

#include <exception>

QHPreviewPaneViewController::StyleAccessory QHPreviewPaneViewController::makeStyleAccessory(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("QHExportStyleAccessory"));
    view->setFixedHeight(40);
    view->setMinimumWidth(280);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    auto *label = new QLabel(QStringLiteral("Style:"), view);
    auto *popup = new QComboBox(view);
    popup->setObjectName(QStringLiteral("QHExportStylePopup"));
    for (const QHBindThemes::Descriptor &theme : QHBindThemes::all())
        popup->addItem(theme.displayName, theme.id);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(popup, 1, Qt::AlignVCenter);
    return { view, popup };
}

QString QHPreviewPaneViewController::styleID(int index)
{
    const QList<QHBindThemes::Descriptor> &themes = QHBindThemes::all();
    return index >= 0 && index < themes.size() ? themes[index].id : QStringLiteral("manuscript");
}

QHPreviewPaneViewController::StyledSavePanel &QHPreviewPaneViewController::styledSavePanel()
{
    static StyledSavePanel panel = [](QWidget *window, const SaveRequest &request,
                                       std::function<void(const std::optional<QString> &, int)> done) {
        QFileDialog *dialog = makeSaveDialog(window, request);
        // The desktop's own dialog takes no extra row.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        const StyleAccessory accessory = makeStyleAccessory(dialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()))
            grid->addWidget(accessory.view, grid->rowCount(), 0, 1, grid->columnCount());
        QComboBox *popup = accessory.popup;
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, popup, done](int result) {
            const QStringList files = dialog->selectedFiles();
            const bool chosen = result == QDialog::Accepted && !files.isEmpty();
            done(chosen ? std::optional<QString>(files.first()) : std::nullopt, popup->currentIndex());
        });
        dialog->open();
    };
    return panel;
}

void QHPreviewPaneViewController::presentStyledExportPanel(
    const QString &suffix, const QString &typeName, std::function<void(const QString &, const QString &)> chosen)
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    styledSavePanel()(host, { exportBaseName() + u'.' + suffix, exportNameFilter(suffix, typeName), suffix },
        [self, chosen](const std::optional<QString> &path, int styleIndex) {
            if (self && path)
                chosen(*path, styleID(styleIndex));
        });
}

QHBindSpec QHPreviewPaneViewController::singleNoteBindSpec(const QString &styleID) const
{
    QHBindSpec spec = QHBindSpec::iOSPlain();
    spec.frontMatter.titlePage.include = false;
    spec.frontMatter.tableOfContents.include = false;
    spec.headerFooter.style = QHBindHeaderFooterStyle::none;
    spec.headings.h1.numbering = QHBindHeadingNumbering::none;
    spec.filters.stripComments = !contentIncludeComments;
    spec.filters.stripTasks = QHNoteExportText::bindTaskMode(contentTaskMode);
    spec.filters.stripTags = !contentIncludeTags;
    spec.theme = styleID;
    return spec;
}

QList<QHBindNoteInput> QHPreviewPaneViewController::singleNoteBindInput() const
{
    QHBindNoteInput note;
    note.noteTitle = m_currentTitle;
    note.body = QHBikedPackage::absoluteReferences(m_currentMarkdownText, m_bikedPackageURL);
    note.role = QHBindRoleKeywords::bodyUsesRoleKeywords(note.body) ? QHBindNoteRole::book : QHBindNoteRole::plain;
    return { note };
}

std::optional<QString> QHPreviewPaneViewController::collectionRoot()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    if (!active || active->path.isEmpty())
        return std::nullopt;
    return active->path;
}

void QHPreviewPaneViewController::renderDiagrams(
    const QList<QHBindNoteInput> &inputs, std::function<void(const DiagramRenders &)> done)
{
    QStringList sources;
    for (const QHBindNoteInput &input : inputs)
        sources += QHMermaidSharing::sources(input.body);
    if (sources.isEmpty() || !diagramRenderer()) {
        done({});
        return;
    }
    const qsizetype distinct = QSet<QString>(sources.begin(), sources.end()).size();
    showExportProgress(distinct == 1 ? QStringLiteral("Rendering diagram\u2026")
                                     : QStringLiteral("Rendering %1 diagrams\u2026").arg(distinct));
    QPointer<QHPreviewPaneViewController> self(this);
    diagramRenderer()(
        sources, QHBindMermaidRenderer::defaultScale, std::nullopt, [self, done](const DiagramRenders &renders) {
            if (!self)
                return;
            self->endExportProgress();
            done(renders);
        });
}

void QHPreviewPaneViewController::exportBound(BoundFormat format, const QString &path, const QString &styleID)
{
    using Sheet = QHBindSheetViewController;
    const Sheet::BindFormat bindFormat = format == BoundFormat::pdf ? Sheet::BindFormat::pdf
        : format == BoundFormat::docx                               ? Sheet::BindFormat::docx
                                                                    : Sheet::BindFormat::epub;
    const Sheet::FormatWriter writer = Sheet::formatWriter(bindFormat);
    if (!writer) {
        showExportFailure(QStringLiteral("This format cannot be written here."));
        return;
    }
    Sheet::Job job;
    job.notes = singleNoteBindInput();
    job.spec = singleNoteBindSpec(styleID);
    job.sourceName = m_currentTitle;
    job.path = path;
    job.collectionRoot = collectionRoot().value_or(QString());
    job.showExternalImages = QHEditorSettings::shared().showExternalImages();
    // The Word writer lays out the notes itself; the others print or package the bound page.
    const bool needsPage = format != BoundFormat::docx;
    QPointer<QHPreviewPaneViewController> self(this);
    renderDiagrams(job.notes, [self, job, writer, needsPage](const DiagramRenders &renders) {
        if (!self)
            return;
        self->showExportProgress(QStringLiteral("Exporting \u201C%1\u201D\u2026").arg(QFileInfo(job.path).fileName()));
        Sheet::Job bound = job;
        bound.renders = renders;
        qhOffMain(
            self.data(),
            [bound, writer, needsPage]() -> std::optional<QString> {
                try {
                    Sheet::Job written = bound;
                    if (needsPage)
                        written.html = Sheet::boundHTML(written.notes, written.spec, written.sourceName, written.author,
                            QDateTime::currentDateTimeUtc(), written.renders);
                    writer(written);
                } catch (const QHError &error) {
                    return error.errorDescription();
                } catch (const std::exception &error) {
                    return QString::fromUtf8(error.what());
                }
                return std::nullopt;
            },
            [self](const std::optional<QString> &failure) {
                if (!self)
                    return;
                self->endExportProgress();
                if (failure)
                    self->showExportFailure(*failure);
            });
    });
}

void QHPreviewPaneViewController::exportBoundPDF(const QString &path, const QString &styleID)
{
    exportBound(BoundFormat::pdf, path, styleID);
}

void QHPreviewPaneViewController::exportBoundDOCX(const QString &path, const QString &styleID)
{
    exportBound(BoundFormat::docx, path, styleID);
}

void QHPreviewPaneViewController::exportBoundEPUB(const QString &path, const QString &styleID)
{
    exportBound(BoundFormat::epub, path, styleID);
}

void QHPreviewPaneViewController::presentBoundExport(BoundFormat format)
{
    const QString suffix = format == BoundFormat::pdf ? QStringLiteral("pdf")
        : format == BoundFormat::docx                 ? QStringLiteral("docx")
                                                      : QStringLiteral("epub");
    const QString typeName = format == BoundFormat::pdf ? QStringLiteral("PDF document")
        : format == BoundFormat::docx                   ? QStringLiteral("Word document")
                                                        : QStringLiteral("EPUB document");
    QPointer<QHPreviewPaneViewController> self(this);
    presentStyledExportPanel(suffix, typeName, [self, format](const QString &path, const QString &style) {
        if (self)
            self->exportBound(format, path, style);
    });
}

void QHPreviewPaneViewController::exportPDF()
{
    presentBoundExport(BoundFormat::pdf);
}

void QHPreviewPaneViewController::exportDOCX()
{
    presentBoundExport(BoundFormat::docx);
}

void QHPreviewPaneViewController::exportEPUB()
{
    presentBoundExport(BoundFormat::epub);
}
