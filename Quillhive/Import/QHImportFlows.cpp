/*
 * Takes files, Bear exports and Obsidian vaults through an import, from the choice of a folder to
 * the final report. A flow started from a panel sets m_running, asks for paths and a confirmation,
 * shows a progress sheet and hands the work to QHImportServices with a context made by the host.
 * The services' completion callback leads to finish(), which reports, reloads the note list and
 * clears the flag. Each way out before that has to go through end(), or canImport() would go on
 * refusing. importTextFiles() is the short way: it takes paths directly and leaves the flag and
 * the sheet alone.
 */
#include "Quillhive/Import/QHImportFlows.h"

#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString tagsChangedNotification = QStringLiteral("com.quillhive.tagsChanged");

// One presenter serves all instances. While it is empty, runPanel() opens the real dialog.
QHImportFlows::PanelPresenter &panelPresenter()
{
    static QHImportFlows::PanelPresenter presenter;
    return presenter;
}

// The presenter gets the finished message box in place of exec() and answers with a button's
// number: 0 is Import, and anything else counts as Cancel.
QHImportFlows::ConfirmationPresenter &confirmationPresenter()
{
    static QHImportFlows::ConfirmationPresenter presenter;
    return presenter;
}

// Qt's own dialog takes files or folders; its views are made to take both together: "Import" takes
// whatever is selected in them.
void chooseFilesAndFolders(QFileDialog &panel, QStringList &chosen)
{
    // The views and buttons looked up below are child widgets of Qt's own dialog; a native one
    // would not have them.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    auto *model = panel.findChild<QFileSystemModel *>();
    auto *buttons = panel.findChild<QDialogButtonBox *>();
    QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    // Without the expected parts the dialog stays a plain file chooser. The chosen list then stays
    // empty, and runPanel() falls back on selectedFiles().
    if (!model || !accept)
        return;
    QList<QAbstractItemView *> views;
    for (const QString &name : { QStringLiteral("listView"), QStringLiteral("treeView") })
        if (auto *view = panel.findChild<QAbstractItemView *>(name)) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            views << view;
        }
    if (views.isEmpty())
        return;
    // The dialog's own reaction to the button has to go first, because it follows the file mode
    // and would not accept a folder as a result.
    QObject::disconnect(accept, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(accept, &QPushButton::clicked, &panel, [&panel, &chosen, model, views] {
        QStringList paths;
        for (QAbstractItemView *view : views) {
            // Only the view on show counts, so a path is not collected from both the list and the
            // tree.
            if (!view->isVisible())
                continue;
            // selectedRows() gives one index per row, whereas the tree's separate columns would
            // otherwise repeat the same path.
            for (const QModelIndex &index : view->selectionModel()->selectedRows())
                paths << model->filePath(index);
        }
        if (paths.isEmpty())
            return;
        chosen = paths;
        // done() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still reaches the file dialog's version.
        static_cast<QDialog &>(panel).done(QDialog::Accepted);
    });
}

// The result a background scan hands back to the main thread: used is the number of attachments
// the plan would copy, while pictures lists all the images collected.
struct ObsidianScan {
    QList<QHObsidianEntry> entries;
    QStringList pictures;
    int used = 0;
};

} // namespace

QHImportFlows::QHImportFlows(QWidget *window, Host host)
    : QObject(window)
    , m_window(window)
    , m_host(std::move(host))
{
}

QHImportFlows::~QHImportFlows()
{
    // The sheet may already be gone, in which case the pointer is null and deleting it does
    // nothing.
    delete m_progressWindow.data();
}

void QHImportFlows::setPanelPresenter(PanelPresenter presenter)
{
    panelPresenter() = std::move(presenter);
}

void QHImportFlows::setConfirmationPresenter(ConfirmationPresenter presenter)
{
    confirmationPresenter() = std::move(presenter);
}

// Needs services that support the kind and no import in progress, either in this object or
// according to QHImportActivity, which can be active while this object is idle.
bool QHImportFlows::canImport(QHImportServices::Kind kind) const
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    return services && services->supports(kind) && !m_running && !QHImportActivity::isActive();
}

// ---- Panels and alerts ----

QStringList QHImportFlows::runPanel(const PanelRequest &request) const
{
    if (panelPresenter())
        return panelPresenter()(request);
    QFileDialog panel(m_window, QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
    panel.setWindowTitle(request.message);
    QStringList chosen;
    if (request.chooseFiles) {
        panel.setNameFilter(QStringLiteral("Importable files (*.md *.txt *.textbundle *.bike)"));
        chooseFilesAndFolders(panel, chosen);
    } else {
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
    }
    if (panel.exec() != QDialog::Accepted)
        return {};
    // The list is filled only by the replaced button handler. Folder panels, and file panels
    // accepted some other way, use the dialog's own selection.
    return chosen.isEmpty() ? panel.selectedFiles() : chosen;
}

// The result has three states: no value means the user cancelled, otherwise it holds the state of
// the checkbox. Callers must test for a value first, since false is a valid answer.
std::optional<bool> QHImportFlows::confirm(
    const QString &title, const QString &text, const QString &checkbox, bool checked, bool consentGates)
{
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::NoButton, m_window);
    box.setInformativeText(text);
    QPushButton *import = box.addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(import);
    auto *check = new QCheckBox(checkbox);
    check->setTristate(false);
    check->setChecked(checked);
    box.setCheckBox(check);
    // Import stays disabled until the box is ticked, and is disabled again when it is unticked.
    // The gate expects an unticked start: only a change of the box enables the button.
    if (consentGates) {
        import->setEnabled(false);
        m_importConsentButton = import;
        connect(check, &QCheckBox::toggled, this, &QHImportFlows::importConsentCheckboxToggled);
    }
    int chosen = -1;
    if (confirmationPresenter()) {
        chosen = confirmationPresenter()(&box);
    } else {
        box.exec();
        chosen = box.clickedButton() == import ? 0 : -1;
    }
    if (chosen != 0)
        return std::nullopt;
    return check->isChecked();
}

void QHImportFlows::importConsentCheckboxToggled(bool on)
{
    if (m_importConsentButton)
        m_importConsentButton->setEnabled(on);
}

void QHImportFlows::showAlert(const QString &title, const QString &text) const
{
    QHAlert alert;
    alert.messageText = title;
    alert.informativeText = text;
    alert.runModal();
}

// ---- Progress sheet ----

void QHImportFlows::showImportProgress(const QString &message)
{
    auto *sheet = new QDialog(m_window, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(260, 70);
    auto *layout = new QHBoxLayout(sheet);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(12);
    auto *bar = new QProgressBar(sheet);
    // An empty range makes Qt show a busy bar, as no total is known yet.
    bar->setRange(0, 0);
    bar->setFixedWidth(48);
    bar->setTextVisible(false);
    auto *label = new QLabel(message, sheet);
    layout->addWidget(bar);
    layout->addWidget(label, 1);
    // A sheet shown before is dropped without being closed.
    m_progressWindow = sheet;
    m_progressLabel = label;
    // The sheet exists even when the window is hidden, so progressMessage() still has a text to
    // return.
    if (m_window && m_window->window()->isVisible())
        sheet->show();
}

void QHImportFlows::hideImportProgress()
{
    if (!m_progressWindow)
        return;
    // The member is cleared before the sheet is hidden, so whatever hiding sets off already finds
    // no progress. The sheet itself is deleted later, from the event loop.
    QDialog *sheet = m_progressWindow;
    m_progressWindow = nullptr;
    sheet->hide();
    sheet->deleteLater();
}

// Replaces the sheet's first message, and does nothing once the label is gone.
void QHImportFlows::updateImportProgress(int current, int total)
{
    if (m_progressLabel)
        m_progressLabel->setText(QStringLiteral("Importing note %1 of %2…").arg(current).arg(total));
}

std::optional<QString> QHImportFlows::progressMessage() const
{
    if (!m_progressWindow || !m_progressLabel)
        return std::nullopt;
    return m_progressLabel->text();
}

// ---- Finishing ----

bool QHImportFlows::withContext(const std::function<void(const std::shared_ptr<QHImportContext> &)> &run)
{
    // A host without a factory and a factory that returns nothing are treated alike: the sheet is
    // removed and the caller learns from false that its callback will never come.
    std::optional<QHImportContext> context = m_host.makeImportContext ? m_host.makeImportContext() : std::nullopt;
    if (!context) {
        hideImportProgress();
        return false;
    }
    // The context moves to the heap because the services may finish after this call returns. The
    // completion callbacks capture the shared pointer, unused in their bodies, to keep the context
    // alive until then.
    run(std::make_shared<QHImportContext>(std::move(*context)));
    return true;
}

// The sheet has to go before the report, or a window-modal sheet would still stand over the window
// during the alert. The flag is cleared last, so no other import can start from here while the
// report is open or the list is reloading.
void QHImportFlows::finish(const QHAlert &report)
{
    hideImportProgress();
    report.runModal();
    if (m_host.reloadNoteList)
        m_host.reloadNoteList();
    QHNotificationCenter::defaultCenter().post(tagsChangedNotification);
    end();
}

void QHImportFlows::end()
{
    m_running = false;
}

// ---- Files ----

void QHImportFlows::importFiles()
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    if (!services || !canImport())
        return;
    // Set before the panel opens, because the dialogs run their own event loop, in which another
    // import could otherwise be asked for.
    m_running = true;
    const QStringList chosen = runPanel({ QStringLiteral("Select files or folders to import. Folders will be "
                                                         "scanned for .md, .txt, .textbundle, and .bike files."),
        true, true });
    if (chosen.isEmpty())
        return end();
    const QStringList files = services->expandDirectories(chosen);
    if (files.isEmpty()) {
        showAlert(QStringLiteral("No Importable Files Found"),
            QStringLiteral("The selected folder(s) contained no .md, .txt, .textbundle, or .bike files."));
        return end();
    }
    // Only the presence of a value matters here: the consent box gates the button, so its state
    // need not be read again.
    if (!confirm(QHImportTexts::filesConfirmationTitle(int(files.size())), QHImportTexts::filesConfirmationText(),
            QStringLiteral("I understand that existing front matter will be stripped and files will be formatted "
                           "for Quillhive. Original files will not be altered."),
            false, true))
        return end();
    showImportProgress(QStringLiteral("Importing…"));
    // The import may outlast this object, for instance when the window is closed. The callback
    // then finds a null pointer and does nothing.
    QPointer<QHImportFlows> self(this);
    // Capturing by reference is sound here because withContext() calls the function before it
    // returns. What runs later, the inner callback, captures by value.
    if (!withContext([&](const std::shared_ptr<QHImportContext> &context) {
            services->importFiles(files, *context, [self, context](const QHImportBatchResult &result) {
                if (self)
                    self->finish(QHImportTexts::importReport(result.importedCount, result.errors, std::nullopt));
            });
        }))
        end();
}

// Does not ask canImport() or set m_running. It also repeats the steps of finish() instead of
// calling it, as finish() would clear the flag of a panel import that is still going on.
void QHImportFlows::importTextFiles(const QStringList &urls)
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    if (!services)
        return;
    QPointer<QHImportFlows> self(this);
    withContext([&](const std::shared_ptr<QHImportContext> &context) {
        services->importFiles(urls, *context, [self, context](const QHImportBatchResult &result) {
            if (!self)
                return;
            QHImportTexts::importReport(result.importedCount, result.errors, std::nullopt).runModal();
            if (self->m_host.reloadNoteList)
                self->m_host.reloadNoteList();
            QHNotificationCenter::defaultCenter().post(tagsChangedNotification);
        });
    });
}

// ---- Bear ----

void QHImportFlows::importFromBear()
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    if (!services || !canImport(QHImportServices::Kind::bear))
        return;
    m_running = true;
    const QStringList chosen
        = runPanel({ QStringLiteral("Select the Bear export folder. Directory names will be converted to tags.") });
    if (chosen.isEmpty())
        return end();
    const QList<QHBearEntry> entries = services->collectBearEntries(chosen.first());
    if (entries.isEmpty()) {
        showAlert(QStringLiteral("No Importable Files Found"),
            QStringLiteral("The selected folder contained no .md, .txt, or .textbundle files."));
        return end();
    }
    const std::optional<bool> collapse = confirm(QHImportTexts::bearConfirmationTitle(int(entries.size())),
        QStringLiteral("Bear does not include tag information in its exports. Notes and images will be imported, "
                       "but Bear tags cannot be preserved.\n\nCopies will be created in your Quillhive library. "
                       "Original files will not be altered."),
        QStringLiteral("Collapse Markdown paragraph breaks"), false, false);
    // Only a missing value cancels. An unticked box gives false, which is passed on as the choice
    // to leave paragraph breaks alone.
    if (!collapse)
        return end();
    showImportProgress(QStringLiteral("Importing from Bear…"));
    QPointer<QHImportFlows> self(this);
    if (!withContext([&](const std::shared_ptr<QHImportContext> &context) {
            services->importBear(entries, *collapse, *context, [self, context](const QHImportBatchResult &result) {
                if (self)
                    self->finish(
                        QHImportTexts::importReport(result.importedCount, result.errors, QStringLiteral("Bear")));
            });
        }))
        end();
}

// ---- Obsidian ----

void QHImportFlows::importFromObsidian()
{
    const std::shared_ptr<QHImportServices> services = QHImportServices::shared();
    if (!services || !canImport(QHImportServices::Kind::obsidian))
        return;
    m_running = true;
    const QStringList chosen = runPanel({ QStringLiteral("Select the Obsidian vault folder.") });
    if (chosen.isEmpty())
        return end();
    const QString vault = chosen.first();
    // The .obsidian entry is what marks a folder as a vault. Checking for it first avoids scanning
    // some unrelated folder tree.
    if (!QFileInfo::exists(QDir(vault).filePath(QStringLiteral(".obsidian")))) {
        showAlert(QStringLiteral("Not an Obsidian Vault"),
            QStringLiteral("The selected folder does not contain an .obsidian directory. Please select a valid "
                           "Obsidian vault."));
        return end();
    }
    showImportProgress(QStringLiteral("Scanning vault…"));
    // The first function runs off the main thread, so it captures the services and the path by
    // value and touches no member of this object. The second gets the scan back and may use
    // widgets again.
    qhOffMain(
        this,
        [services, vault] {
            ObsidianScan scan;
            scan.entries = services->collectObsidianEntries(vault);
            scan.pictures = services->collectObsidianImages(vault);
            // Planned already at this point so that the confirmation can tell the attachments to
            // be copied apart from all the pictures found.
            scan.used = int(services->planObsidianAttachments(scan.entries, vault, scan.pictures).sources.size());
            return scan;
        },
        [this, services, vault](const ObsidianScan &scan) {
            // The scanning sheet goes before any alert or confirmation appears, and a new one is
            // made once the user has agreed.
            hideImportProgress();
            if (scan.entries.isEmpty()) {
                showAlert(QStringLiteral("No Importable Files Found"),
                    QStringLiteral("The selected vault contained no .md files."));
                return end();
            }
            const std::optional<bool> collapse
                = confirm(QHImportTexts::obsidianConfirmationTitle(int(scan.entries.size())),
                    QHImportTexts::obsidianConfirmationText(
                        QHImportTexts::obsidianTagCount(scan.entries), scan.used, int(scan.pictures.size())),
                    QStringLiteral("Collapse Markdown paragraph breaks"), true, false);
            if (!collapse)
                return end();
            // This text stands only until the first progress call changes it to the note count.
            // With nothing to copy, it names the import instead of the attachments.
            showImportProgress(scan.used == 0
                    ? QStringLiteral("Importing from Obsidian…")
                    : QStringLiteral("Copying %1…")
                          .arg(QHImportTexts::counted(scan.used, QStringLiteral("attachment"))));
            QPointer<QHImportFlows> self(this);
            if (!withContext([&](const std::shared_ptr<QHImportContext> &context) {
                    // The first callback may be called many times and only changes the label. The
                    // second ends the flow through finish(), and both check that this object still
                    // exists.
                    services->importObsidian(
                        scan.entries, scan.pictures, vault, *collapse, *context,
                        [self](int current, int total) {
                            if (self)
                                self->updateImportProgress(current, total);
                        },
                        [self, context](const QHImportBatchResult &result) {
                            if (self)
                                self->finish(QHImportTexts::importReport(
                                    result.importedCount, result.errors, QStringLiteral("Obsidian")));
                        });
                }))
                end();
        });
}
